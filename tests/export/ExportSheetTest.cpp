/*
 * Drives the export sheet against a real image pipeline, with the photo library folder pointed
 * into a temporary directory for each test. The fixture fills an editor model with fixture photos,
 * opens a sheet over it and can save the whole set and wait for its success screen. The tests
 * check the save buttons' labels and enabled state, the thumbnails, count line and badge of the
 * success screen, the shared files and their clipboard data, the layout and quote fade in short
 * windows, the options handed to the run, and that the sheet refuses to close mid-run. Teardown
 * destroys the sheet, then waits for the pipeline to go idle, then clears the folder override, so
 * no export is still writing when the folder goes.
 */
#include "document/EditorModel.h"
#include "export/ExportFixtures.h"
#include "export/ExportSheet.h"
#include "export/ShareSheet.h"
#include "export/success/ExportSuccessView.h"
#include "export/success/QuoteBlock.h"
#include "export/success/RewardThumbnail.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/ExportFileLifetime.h"
#include "platform/PhotoLibrary.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Members are destroyed in reverse order of declaration, so the pipeline and model go before the
// temporary pictures directory and the language and library scopes they were built under.
class ExportSheetTest : public testing::Test {
protected:
    // The temporary directory is built before this body runs, so its path is valid here; saves go
    // to a subfolder of it, which clearSet can delete whole without removing the directory itself.
    ExportSheetTest() { PhotoLibrary::setFolderForTesting(pictures.filePath(QStringLiteral("Tavelo"))); }
    ~ExportSheetTest() override
    {
        // The sheet goes first so it starts no more work; the pipeline is then drained so nothing
        // still writes into the folder when the override is cleared.
        sheet.reset();
        pipeline.waitForIdle();
        PhotoLibrary::setFolderForTesting(QString());
    }

    // Photos are appended to whatever the model already holds, so callers that need exactly `n`
    // clear the set first, as saveSet does; `over` becomes the sheet's parent widget.
    void open(int n, QWidget* over = nullptr)
    {
        const QList<PhotoItem> items = ExportFixtures::photos(pipeline, library, n);
        model.append(items);
        // Assigning a new sheet destroys the previous one.
        sheet = std::make_unique<ExportSheet>(model, pipeline, over);
        sheet->show();
    }
    // Removes every photo by id and deletes the saved folder, so a file count taken afterwards
    // sees only the next save.
    void clearSet()
    {
        QSet<QUuid> ids;
        for (const PhotoItem& p : model.photos())
            ids.insert(p.id);
        model.removePhotos(ids);
        QDir(PhotoLibrary::folder()).removeRecursively();
    }
    // A fresh set of `n` photos saved whole from a new sheet: its success
    // screen, or null when the save did not end.
    ExportSuccessView* saveSet(int n, QWidget* over = nullptr)
    {
        clearSet();
        open(n, over);
        // `true` saves the whole set, the same list batchItems(true) returns.
        sheet->exportToPhotos(true);
        // Waits up to 30 s for the success screen; on timeout the caller gets null and asserts on
        // it.
        if (!waitUntil([&] { return sheet->successView() != nullptr; }, 30000))
            return nullptr;
        // Lets pending layout and paint events run before the caller inspects the screen.
        settle();
        return sheet->successView();
    }
    // Looks a descendant of the sheet up by object name; the result is null when no child has that
    // name or it is not a T.
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return sheet->findChild<T*>(QString::fromLatin1(name));
    }

    // Every expected label below is the English text.
    ScopedLanguage english{QStringLiteral("en")};
    ScopedLibrary library;
    QTemporaryDir pictures;
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    ImagePipeline pipeline;
    std::unique_ptr<ExportSheet> sheet;
};

// With one photo the single button saves it and the whole-set button is hidden.
TEST_F(ExportSheetTest, ButtonsFollowTheSetAndTheSelection)
{
    open(1);
    EXPECT_EQ(find<TaveloButton>("export-to-photos")->text(), QStringLiteral("Save to Pictures"));
    EXPECT_FALSE(find("export-all")->isVisible());
    EXPECT_EQ(sheet->batchItems(true).size(), 1);

    // Two more photos with the last one selected: the first button now saves only the selection
    // and the second offers the whole set of 3.
    model.append({makePhoto(QStringLiteral("b")), makePhoto(QStringLiteral("c"))});
    model.select(model.photos().last().id);
    EXPECT_EQ(find<TaveloButton>("export-to-photos")->text(), QStringLiteral("Save this photo"));
    EXPECT_EQ(find<TaveloButton>("export-all")->text(), QStringLiteral("Save all 3"));
    const QList<PhotoItem> all = sheet->batchItems(true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.first().id, model.photos().first().id) << "set order, whichever is selected";
    // `false` gives just the selected photo, here the last of the set.
    EXPECT_EQ(sheet->batchItems(false).first().id, model.photos().last().id);

    // Without a selection both buttons are disabled and even the whole-set list is empty.
    model.setSelected(std::nullopt);
    EXPECT_FALSE(find("export-to-photos")->isEnabled());
    EXPECT_FALSE(find("export-all")->isEnabled()) << "no selection: the whole-set save would start nothing";
    EXPECT_TRUE(sheet->batchItems(true).isEmpty());

    // PNG has no size limit; the earlier limit comes back with JPEG.
    emit find<SegmentedPicker>("export-format")->activated(QStringLiteral("png"));
    EXPECT_TRUE(find("export-max-size")->isHidden());
    emit find<SegmentedPicker>("export-format")->activated(QStringLiteral("jpeg"));
    EXPECT_FALSE(find("export-max-size")->isHidden());
}

TEST_F(ExportSheetTest, SuccessScreenCountsAndLabelsEverySavedPhoto)
{
    const struct {
        int n;
        int thumbnails;
        const char* count; // empty: no count line
        const char* more;  // empty: no badge
    } cases[] = {{1, 1, "", ""}, {3, 3, "3 photos", ""}, {4, 4, "4 photos", ""}, {7, 4, "7 photos", "+3"}};
    for (const auto& c : cases) {
        // saveSet clears the set and the folder first, so each case counts only its own files.
        ExportSuccessView* success = saveSet(c.n);
        ASSERT_NE(success, nullptr) << c.n;
        EXPECT_TRUE(success->isVisible());
        // One file is written per photo.
        EXPECT_EQ(QDir(PhotoLibrary::folder()).entryList(QDir::Files).size(), c.n);

        ASSERT_EQ(success->thumbnails().size(), c.thumbnails);
        for (int i = 0; i < c.thumbnails; ++i) {
            const RewardThumbnail* t = success->thumbnails()[i];
            EXPECT_EQ(t->objectName(), QStringLiteral("export-thumbnail-%1").arg(i));
            EXPECT_EQ(t->accessibleName(), QStringLiteral("Exported photo %1 of %2").arg(i + 1).arg(c.n));
            // Object names count from 0, while entrance indexes count from 1.
            EXPECT_EQ(t->entrance().index, i + 1);
        }
        auto* count = success->findChild<QLabel*>(QStringLiteral("export-count"));
        // A hidden count line compares as an empty string, matching the table's empty entries.
        EXPECT_EQ(count->isVisible() ? count->text() : QString(), QString::fromUtf8(c.count));
        auto* more = success->findChild<QLabel*>(QStringLiteral("export-more"));
        // A missing badge label also compares as empty.
        EXPECT_EQ(more ? more->text() : QString(), QString::fromUtf8(c.more));
        EXPECT_TRUE(waitUntil([&] { return success->celebrate(); }));
        sheet.reset();
    }
}

// The files handed to the share sheet are the ones written by the save, in set order, and they
// stay on disk after the sheet is gone.
TEST_F(ExportSheetTest, ShareHandsOnTheSavedFilesWhichOutliveTheSheet)
{
    open(2);
    sheet->exportToPhotos(true);
    ASSERT_TRUE(waitUntil([&] { return sheet->successView() != nullptr; }, 30000));
    QTest::mouseClick(sheet->successView()->findChild<TaveloButton*>(QStringLiteral("export-share")), Qt::LeftButton);
    auto* share = sheet->findChild<ShareSheet*>();
    ASSERT_NE(share, nullptr);
    const QDir saved(PhotoLibrary::folder());
    // Saved names follow the fixture photos' names with a "-framed" suffix.
    const QStringList files{saved.filePath(QStringLiteral("photo 1-framed.jpg")),
                            saved.filePath(QStringLiteral("photo 2-framed.jpg"))};
    EXPECT_EQ(share->files(), files);

    // clipboardData returns a new object that this test owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(ShareSheet::clipboardData(share->files()));
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls().first().toLocalFile(), files.first());
    // The file-manager clipboard format begins with the word "copy" followed by the file URLs.
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));

    // Done closes the sheet; what was copied to the clipboard is still there.
    QTest::mouseClick(share->findChild<TaveloButton*>(QStringLiteral("share-done")), Qt::LeftButton);
    // Done on the success screen hides the sheet without destroying it.
    QTest::mouseClick(sheet->successView()->findChild<TaveloButton*>(QStringLiteral("export-done")), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // Destroying the sheet and draining the pipeline must leave the files readable, so neither one
    // deletes them.
    sheet.reset();
    pipeline.waitForIdle();
    for (const QString& file : files)
        EXPECT_TRUE(QImage(file).width() > 0) << file.toStdString();
}

// For each language and for one and seven photos, the success screen must fit a 1100 × 720 parent
// window with the quote and both buttons in view, and the quote must actually paint once faded in.
TEST_F(ExportSheetTest, TheSuccessScreenFitsTheSmallestWindowAndItsQuoteFadesIn)
{
    QWidget window;
    window.resize(1100, 720);
    window.show();
    for (const char* language : {"en", "zh", "fr"}) {
        for (int n : {1, 7}) {
            SCOPED_TRACE(testing::Message() << language << " " << n);
            const ScopedLanguage scoped{QString::fromLatin1(language)};
            ExportSuccessView* success = saveSet(n, &window);
            ASSERT_NE(success, nullptr);
            // The sheet is never allowed to grow taller than the window it opens over.
            EXPECT_LE(sheet->height(), window.height());

            // The quote and both buttons are in view without scrolling.
            const QRect view = success->viewport()->rect();
            auto* quote = success->findChild<QuoteBlock*>();
            ASSERT_NE(quote, nullptr);
            // Each piece's rectangle, mapped into viewport coordinates, must lie inside the
            // viewport.
            for (const QWidget* piece : {static_cast<const QWidget*>(quote),
                                         success->findChild<const QWidget*>(QStringLiteral("export-share")),
                                         success->findChild<const QWidget*>(QStringLiteral("export-done"))})
                EXPECT_TRUE(view.contains(ExportFixtures::placeIn(piece, success->viewport())))
                    << piece->objectName().toStdString();

            // The quote shows on screen once its fade has run (0.7 s + 0.6 s).
            const QRect area = ExportFixtures::placeIn(quote, sheet.get());
            // More than 200 inked pixels in the quote's area means the fade has ended and the text
            // shows on screen.
            EXPECT_TRUE(waitUntil([&] { return ExportFixtures::inkPixelsOnScreen(sheet.get(), area) > 200; }));
            sheet.reset();
        }
    }

    // A window too short for it: the screen scrolls. The quote fades in
    // while only its top is in view, and shows whole once scrolled to.
    window.resize(1100, 420);
    // At 420 px tall the success screen has to scroll.
    for (int n : {1, 7}) {
        SCOPED_TRACE(n);
        ExportSuccessView* success = saveSet(n, &window);
        ASSERT_NE(success, nullptr);
        auto* quote = success->findChild<QuoteBlock*>();
        ASSERT_NE(quote, nullptr);
        QScrollBar* scroll = success->verticalScrollBar();
        const int quoteTop = quote->mapTo(success->widget(), QPoint(0, 0)).y();
        // Puts the viewport's bottom edge at the quote's middle: with the quote at 500, 80 tall,
        // and a 300 px viewport, the value is 500 + 40 − 300 = 240, so the view covers 240–540 and
        // only the quote's top half (500–540) is visible.
        scroll->setValue(quoteTop + quote->height() / 2 - success->viewport()->height());
        // The fade must finish even though half the quote is out of view.
        ASSERT_TRUE(waitUntil([&] { return quote->displayedOpacity() == 1; }));
        settle();
        // Zero margins scroll just far enough to bring the whole quote into view.
        success->ensureWidgetVisible(quote, 0, 0);
        settle();
        const QRect area = ExportFixtures::placeIn(quote, sheet.get());
        ASSERT_TRUE(ExportFixtures::placeIn(success->viewport(), sheet.get()).contains(area));
        // Its lower half too: the part that was out of view during the fade.
        const QRect lower = area.adjusted(0, area.height() / 2, 0, 0);
        // Only the lower half is checked, with a lower threshold of 50 pixels, because it is the
        // part that was scrolled out during the fade.
        EXPECT_TRUE(waitUntil([&] { return ExportFixtures::inkPixelsOnScreen(sheet.get(), lower) > 50; }));
        sheet.reset();
    }
}

// Each case opens a fresh sheet, sets some of its pickers, starts a run and compares the options
// the run received with the expected ones.
TEST_F(ExportSheetTest, TheChosenSettingsReachTheRun)
{
    const struct {
        int resolution; // index in the picker; -1: untouched
        const char* format;
        int limit;      // index in the picker; -1: untouched
        ExportOptions expected;
    } cases[] = {
        {-1, nullptr, -1, {false, 1080, ExportFormat::jpeg, 0}}, // the sheet's own defaults
        {1, nullptr, 2, {false, 4096, ExportFormat::jpeg, 2}},
        {2, nullptr, 3, {true, 1080, ExportFormat::jpeg, 5}},     // "Source long edge": the photo's own size
        {1, "png", 3, {false, 4096, ExportFormat::png, 0}},       // PNG has no size limit
    };
    // One photo is loaded once; each case makes a new sheet over it, so every case starts from the
    // sheet's defaults rather than the previous case's choices.
    open(1);
    for (const auto& c : cases) {
        sheet = std::make_unique<ExportSheet>(model, pipeline, nullptr);
        sheet->show();
        if (c.resolution >= 0)
            emit find<QComboBox>("export-resolution")->activated(c.resolution);
        if (c.limit >= 0)
            emit find<QComboBox>("export-max-size")->activated(c.limit);
        if (c.format)
            emit find<SegmentedPicker>("export-format")->activated(QString::fromLatin1(c.format));
        // `false` saves only the selected photo.
        sheet->exportToPhotos(false);
        const ExportOptions got = sheet->run().options();
        EXPECT_EQ(got.fullResolution, c.expected.fullResolution) << c.resolution;
        EXPECT_EQ(got.longEdge, c.expected.longEdge) << c.resolution;
        EXPECT_EQ(got.format, c.expected.format) << c.resolution;
        EXPECT_EQ(got.maxMB, c.expected.maxMB) << c.resolution;
        // The run is cancelled and the test waits for it to stop, so the next case's sheet does
        // not replace one whose run is still going.
        sheet->run().cancel();
        ASSERT_TRUE(waitUntil([&] { return !sheet->run().working(); }, 30000));
    }
}

// A run blocked at its entry keeps the sheet open against Done, close() and Escape, and the run is
// not cancelled by those attempts.
TEST_F(ExportSheetTest, CannotBeClosedWhileARunIsGoing)
{
    QSemaphore gate;
    // The hook blocks the pipeline's export at entry until the semaphore gets a permit, which
    // holds the run in its working state.
    pipeline.setExportCheckpointHookForTesting([&](ImagePipeline::ExportCheckpoint point) {
        if (point == ImagePipeline::ExportCheckpoint::entry)
            gate.acquire();
    });
    open(2);
    sheet->exportToPhotos(true);
    ASSERT_TRUE(sheet->run().working());

    EXPECT_FALSE(find("export-sheet-done")->isEnabled());
    EXPECT_FALSE(sheet->close());
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->run().working()) << "the run goes on";

    // One permit per photo lets both blocked exports go on.
    gate.release(2);
    ASSERT_TRUE(waitUntil([&] { return sheet->successView() != nullptr; }, 30000));
    // The hook is removed before later exports, so nothing can block on the drained semaphore
    // again.
    pipeline.setExportCheckpointHookForTesting({});
    EXPECT_TRUE(sheet->close());
}

} // namespace
