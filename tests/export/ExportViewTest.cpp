/*
 * Checks the export view over an editor model of real fixture photos, with the photo library
 * folder pointed into a temporary directory. The tests cover the save buttons' labels and enabled
 * state as the set and selection change, the success screen's thumbnails, count line and badge
 * after a whole-set save, and the files and clipboard data the share sheet gets. Teardown destroys
 * the view, then drains the pipeline, then clears the folder override, so no export still writes
 * into the temporary folder when it goes.
 */
#include "export/ExportSuccessView.h"
#include "export/ExportView.h"
#include "export/ExportFixtures.h"
#include "export/RewardThumbnail.h"
#include "export/ShareSheet.h"
#include "document/EditorModel.h"
#include "imaging/ExportFileLifetime.h"
#include "imaging/ImagePipeline.h"
#include "imaging/ImagingFixtures.h"
#include "platform/PhotoLibrary.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/SegmentedPicker.h"
#include "ui/TaveloButton.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixture for the export view; members are destroyed in reverse order, so the pipeline and model
// go before the temporary directory and the language and library scopes.
class ExportSheet : public testing::Test {
protected:
    // Saves go to a subfolder of the temporary directory, which the tests can delete whole between
    // cases.
    ExportSheet() { PhotoLibrary::setFolderForTesting(pictures.filePath(QStringLiteral("Tavelo"))); }
    ~ExportSheet() override
    {
        sheet.reset();
        pipeline.waitForIdle();
        PhotoLibrary::setFolderForTesting(QString());
    }

    // Appends `n` fixture photos to whatever the model holds and replaces the view, which destroys
    // any previous one.
    void open(int n)
    {
        const QList<PhotoItem> items = ExportFixtures::photos(pipeline, library, n);
        model.append(items);
        sheet = std::make_unique<ExportView>(model, pipeline, nullptr);
        sheet->show();
    }
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return sheet->findChild<T*>(QString::fromLatin1(name));
    }

    ScopedLanguage english{QStringLiteral("en")};
    ScopedLibrary library;
    QTemporaryDir pictures;
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    ImagePipeline pipeline;
    std::unique_ptr<ExportView> sheet;
};

// One photo gives a single save button and no whole-set button; three with the last selected split
// into "this photo" and "all 3"; no selection disables both and empties even the whole-set list.
TEST_F(ExportSheet, ButtonsFollowTheSetAndTheSelection)
{
    open(1);
    EXPECT_EQ(find<TaveloButton>("export-to-photos")->text(), QStringLiteral("Save to Pictures"));
    EXPECT_FALSE(find("export-all")->isVisible());
    EXPECT_EQ(sheet->batchItems(true).size(), 1);

    model.append({makePhoto(QStringLiteral("b")), makePhoto(QStringLiteral("c"))});
    model.select(model.photos().last().id);
    EXPECT_EQ(find<TaveloButton>("export-to-photos")->text(), QStringLiteral("Save this photo"));
    EXPECT_EQ(find<TaveloButton>("export-all")->text(), QStringLiteral("Save all 3"));
    const QList<PhotoItem> all = sheet->batchItems(true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.first().id, model.photos().first().id) << "set order, whichever is selected";
    // `false` yields only the selection, here the model's last photo.
    EXPECT_EQ(sheet->batchItems(false).first().id, model.photos().last().id);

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

TEST_F(ExportSheet, SuccessScreenCountsAndLabelsEverySavedPhoto)
{
    const struct {
        int n;
        int thumbnails;
        const char* count; // empty: no count line
        const char* more;  // empty: no badge
    } cases[] = {{1, 1, "", ""}, {3, 3, "3 photos", ""}, {4, 4, "4 photos", ""}, {7, 4, "7 photos", "+3"}};
    for (const auto& c : cases) {
        // The lambda collects every id and is called at once, so the whole set is removed before
        // the case opens its own photos.
        model.removePhotos([&] {
            QSet<QUuid> ids;
            for (const PhotoItem& p : model.photos())
                ids.insert(p.id);
            return ids;
        }());
        // Deleting the saved folder makes the file count below see only this case's save.
        QDir(PhotoLibrary::folder()).removeRecursively();
        open(c.n);
        sheet->exportToPhotos(true);
        // The wait is bounded at 30 s.
        ASSERT_TRUE(waitUntil([&] { return sheet->successView() != nullptr; }, 30000)) << c.n;
        ExportSuccessView* success = sheet->successView();
        EXPECT_TRUE(success->isVisible());
        EXPECT_EQ(QDir(PhotoLibrary::folder()).entryList(QDir::Files).size(), c.n);

        ASSERT_EQ(success->thumbnails().size(), c.thumbnails);
        for (int i = 0; i < c.thumbnails; ++i) {
            const RewardThumbnail* t = success->thumbnails()[i];
            EXPECT_EQ(t->objectName(), QStringLiteral("export-thumbnail-%1").arg(i));
            EXPECT_EQ(t->accessibleName(), QStringLiteral("Exported photo %1 of %2").arg(i + 1).arg(c.n));
            // Entrance indexes start at 1 while object names start at 0.
            EXPECT_EQ(t->entrance().index, i + 1);
        }
        auto* count = success->findChild<QLabel*>(QStringLiteral("export-count"));
        // A hidden count line and a missing badge both compare as empty strings.
        EXPECT_EQ(count->isVisible() ? count->text() : QString(), QString::fromUtf8(c.count));
        auto* more = success->findChild<QLabel*>(QStringLiteral("export-more"));
        EXPECT_EQ(more ? more->text() : QString(), QString::fromUtf8(c.more));
        EXPECT_TRUE(waitUntil([&] { return success->celebrate(); }));
        sheet.reset();
    }
}

// Share hands on the saved files in set order, and the files are still readable after the view is
// destroyed and the pipeline drained.
TEST_F(ExportSheet, ShareHandsOnTheSavedFilesWhichOutliveTheSheet)
{
    open(2);
    sheet->exportToPhotos(true);
    ASSERT_TRUE(waitUntil([&] { return sheet->successView() != nullptr; }, 30000));
    QTest::mouseClick(sheet->successView()->findChild<TaveloButton*>(QStringLiteral("export-share")), Qt::LeftButton);
    auto* share = sheet->findChild<ShareSheet*>();
    ASSERT_NE(share, nullptr);
    const QDir saved(PhotoLibrary::folder());
    const QStringList files{saved.filePath(QStringLiteral("photo 1-framed.jpg")),
                            saved.filePath(QStringLiteral("photo 2-framed.jpg"))};
    EXPECT_EQ(share->urls(), files);

    // The returned mime data is owned here; its URLs are local files and it carries the
    // file-manager copy format, beginning with "copy".
    std::unique_ptr<QMimeData> data(ShareSheet::clipboardData(share->urls()));
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls().first().toLocalFile(), files.first());
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));

    // Done closes the sheet; what was copied to the clipboard is still there.
    QTest::mouseClick(share->findChild<TaveloButton*>(QStringLiteral("share-done")), Qt::LeftButton);
    QTest::mouseClick(sheet->successView()->findChild<TaveloButton*>(QStringLiteral("export-done")), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // Destroying the view and draining the pipeline must not remove the saved files.
    sheet.reset();
    pipeline.waitForIdle();
    for (const QString& file : files)
        EXPECT_TRUE(QImage(file).width() > 0) << file.toStdString();
}

} // namespace
