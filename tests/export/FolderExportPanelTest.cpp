/*
 * Tests the panel that exports the model's photos to a folder the user picks, with the folder
 * picker answered by a stub, the file revealer replaceable and the export settings kept in shared
 * preferences. The fixture opens the panel as the active window over real fixture photos; exportTo
 * sets the picker's answer, presses Ctrl+E and waits for either a success sheet or a stopped run
 * with a message. The tests cover the button and switch labels, the layout during a run, when the
 * message clears, the remembered settings, a cancelled pick, a full and a partial run ending on
 * the success sheet, revealing the files, and the success sheet's count texts. Teardown removes
 * the stubs and the three stored export preferences, so each test starts from the defaults.
 */
#include "document/EditorModel.h"
#include "export/ExportFixtures.h"
#include "export/FolderExportPanel.h"
#include "export/FolderPicker.h"
#include "export/runs/ExportPreferences.h"
#include "export/PermissionChecks.h"
#include "export/success/FolderExportSuccess.h"
#include "export/success/PhotographyQuotes.h"
#include "export/success/RewardThumbnail.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/FileRevealer.h"
#include "platform/Haptics.h"
#include "platform/Preferences.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TextLine.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Fixture for the folder export panel; `answer` and `picks` stand in for the user at the folder
// picker.
class ExportPanel : public testing::Test {
protected:
    ExportPanel()
    {
        // Each pick is counted and returns the current answer; a null answer acts as a cancelled
        // pick.
        FolderPicker::shared().setAnswerForTesting([this]() -> std::optional<QString> {
            ++picks;
            return answer;
        });
    }
    ~ExportPanel() override
    {
        // Passing nullopt removes the stub, and an empty handler removes the revealer override.
        FolderPicker::shared().setAnswerForTesting(std::nullopt);
        FileRevealer::setHandlerForTesting({});
        // Removing the stored settings makes the next test see the defaults again.
        for (const QString& key : {PreferenceKey::exportResolution, PreferenceKey::exportPNG,
                                   PreferenceKey::exportMaxMB})
            Preferences::shared().remove(key);
    }

    // A panel in a shown, active window over a model holding `n` real photos.
    void open(int n, ImagePipeline& pipeline)
    {
        const QList<PhotoItem> items = ExportFixtures::photos(pipeline, library, n);
        model.append(items);
        // The pipeline is a parameter rather than the member, so a test can pass one built under
        // other conditions.
        panel = std::make_unique<FolderExportPanel>(model, pipeline);
        panel->resize(380, 320);
        panel->show();
        // The tests drive the panel with key clicks, so it is made the active window and the wait
        // for that must succeed.
        QApplication::setActiveWindow(panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }

    TaveloButton* exportButton() const { return panel->findChild<TaveloButton*>(QStringLiteral("export-button")); }
    QString errorLine() const
    {
        auto* label = panel->findChild<QLabel*>(QStringLiteral("export-error"));
        // A hidden message reads as an empty string.
        return label->isVisible() ? label->text() : QString();
    }
    bool exportTo(QTemporaryDir& target)
    {
        answer = target.path();
        QTest::keyClick(panel.get(), Qt::Key_E, Qt::ControlModifier);
        // Up to 30 s for either a success sheet or a finished run with a message; `picks > 0`
        // keeps a run that never reached the picker from counting.
        return waitUntil([&] { return panel->successSheet() || (picks > 0 && !panel->run().working() && !errorLine().isEmpty()); }, 30000);
    }

    ScopedLanguage english{QStringLiteral("en")};
    ScopedLibrary library;
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    ImagePipeline pipeline;
    std::unique_ptr<FolderExportPanel> panel;
    std::optional<QString> answer;
    // Picks made so far across the whole test.
    int picks = 0;
};

TEST_F(ExportPanel, ButtonAndSwitchFollowTheSetAndTheSelection)
{
    // Five photos: the whole-set switch shows and is on, so the count and the label cover 5;
    // switching it off exports just the current photo.
    open(5, pipeline);
    auto* allSwitch = panel->findChild<QWidget*>(QStringLiteral("export-all"));
    EXPECT_TRUE(allSwitch->isVisible());
    EXPECT_TRUE(panel->all());
    EXPECT_EQ(panel->count(), 5);
    EXPECT_EQ(exportButton()->text(), QStringLiteral("Export 5 photos to folder…"));
    panel->setAll(false);
    EXPECT_EQ(panel->count(), 1);
    EXPECT_EQ(exportButton()->text(), QStringLiteral("Export to folder…"));

    // Removing all but the first photo leaves one, which hides the switch.
    QSet<QUuid> ids;
    for (const PhotoItem& p : model.photos().mid(1))
        ids.insert(p.id);
    model.removePhotos(ids);
    EXPECT_FALSE(allSwitch->isVisible()) << "one photo: no whole-set switch";
    EXPECT_EQ(exportButton()->text(), QStringLiteral("Export to folder…"));

    // While the model is busy the button is disabled, and the Ctrl+E pressed meanwhile must not
    // open the picker.
    model.setBusy(true);
    EXPECT_FALSE(exportButton()->isEnabled()) << "an import is running";
    QTest::keyClick(panel.get(), Qt::Key_E, Qt::ControlModifier);
    model.setBusy(false);
    EXPECT_TRUE(exportButton()->isEnabled());

    // With the last photo gone there is no current photo, so the button is disabled.
    model.removePhotos({model.photos().first().id});
    EXPECT_FALSE(exportButton()->isEnabled());
    panel->start(); // the notification path: refused without a current photo
    settle();
    // No pick came from the busy shortcut or from start().
    EXPECT_EQ(picks, 0);
}

TEST_F(ExportPanel, KeepsItsHeightDuringARunAndShowsItsMessageUnderTheExportButton)
{
    // The hook holds each export at entry until a permit arrives, keeping the run working while
    // the layout is measured.
    QSemaphore gate;
    pipeline.setExportCheckpointHookForTesting([&](ImagePipeline::ExportCheckpoint point) {
        if (point == ImagePipeline::ExportCheckpoint::entry)
            gate.acquire();
    });
    open(3, pipeline);
    // The sheet behind "Save to Pictures…" starts from its own settings, whatever the panel's.
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("export-to-pictures-settings"))->text(),
              QStringLiteral("1080 px short edge · JPEG"));
    settle();
    // Height with nothing running, for comparison with the height during the run.
    const int idle = panel->sizeHint().height();

    QTemporaryDir target;
    answer = target.path();
    QTest::keyClick(panel.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return panel->run().working(); }));
    settle();
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("export-progress"))->isVisible());
    EXPECT_FALSE(exportButton()->isVisible());
    // The progress row replaces the export button without changing the panel's height.
    EXPECT_EQ(panel->sizeHint().height(), idle);

    QTest::mouseClick(panel->findChild<TaveloButton*>(QStringLiteral("export-cancel")), Qt::LeftButton);
    // Cancel first, then one permit per photo so the blocked exports return and the run can stop.
    gate.release(3);
    ASSERT_TRUE(waitUntil([&] { return !panel->run().working(); }, 30000));
    pipeline.setExportCheckpointHookForTesting({});
    settle();
    // A cancelled run leaves a message.
    ASSERT_FALSE(errorLine().isEmpty());
    const QWidget* error = panel->findChild<QWidget*>(QStringLiteral("export-error"));
    const QWidget* savePictures = panel->findChild<QWidget*>(QStringLiteral("export-to-pictures"));
    // The message's top must be at or below the export button's bottom in panel coordinates, and
    // its bottom at or above the save-to-pictures row, so it sits between the two.
    EXPECT_GE(error->y(), exportButton()->mapTo(panel.get(), QPoint(0, exportButton()->height())).y());
    EXPECT_LE(error->geometry().bottom(), savePictures->y());
}

// The last run's message stays while the button would export the same
// photos with the same settings, and goes once either changes.
TEST_F(ExportPanel, ItsMessageGoesOnceThePhotosOrTheSettingsChange)
{
    open(3, pipeline);
    const QList<PhotoItem> another = ExportFixtures::photos(pipeline, library, 1);
    QTemporaryDir parent;
    // Moves the selection to the last photo when the first is selected and to the first otherwise,
    // so the current photo always changes.
    const auto selectAnother = [&] {
        const QList<PhotoItem>& photos = model.photos();
        model.select(photos.first().id == model.selected() ? photos.last().id : photos.first().id);
    };
    const struct {
        const char* change;
        bool all; // the whole-set switch while the export fails
        std::function<void()> apply;
        bool clears;
    } cases[] = {
        {"a photo added", true, [&] { model.append(another); }, true},
        {"a photo removed", true, [&] { model.removePhotos({model.photos().last().id}); }, true},
        {"a photo moved", true, [&] { model.movePhoto(model.photos().last().id, model.photos().first().id); }, true},
        {"the whole-set switch", true, [&] { panel->setAll(false); }, true},
        {"another current photo, one exported", false, selectAnother, true},
        {"the size", true, [] { ExportPreferences::storeResolution(1080); }, true},
        {"the format", true, [] { ExportPreferences::storeFormat(ExportFormat::png); }, true},
        {"the size limit", true, [] { ExportPreferences::storeMaxMB(2); }, true},
        // Neither changes what the button would export.
        {"another current photo, the set exported", true, selectAnother, false},
        {"a frame edited", true,
         [&] {
             // Nudges the border by 0.01, a frame edit that changes neither which photos are
             // exported nor the export settings.
             FrameSettings settings = model.current()->settings;
             settings.border += 0.01;
             model.update(settings);
         },
         false},
    };
    // Cases run in order on the same model and preferences, so each starts from what earlier cases
    // left; the failed export before each change sets a message for exactly the photos and
    // settings then in effect.
    for (const auto& c : cases) {
        panel->setAll(c.all);
        answer = parent.filePath(QStringLiteral("gone")); // cannot be opened
        QTest::keyClick(panel.get(), Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); })) << c.change;
        c.apply();
        EXPECT_EQ(errorLine().isEmpty(), c.clears) << c.change;
    }
}

// The panel starts at 4096 px, JPEG and no limit; it stores each choice and follows values written
// to the preferences from outside.
TEST_F(ExportPanel, FormatAndLimitChoicesAreRememberedAndShownAsStored)
{
    open(1, pipeline);
    auto* size = panel->findChild<QComboBox*>(QStringLiteral("export-size"));
    auto* format = panel->findChild<SegmentedPicker*>(QStringLiteral("export-format"));
    auto* limit = panel->findChild<QComboBox*>(QStringLiteral("export-limit"));
    EXPECT_EQ(size->currentData().toInt(), 4096);
    EXPECT_EQ(format->currentTag(), QStringLiteral("jpeg"));
    EXPECT_EQ(limit->currentText(), QStringLiteral("None"));

    // A write to the preferences shows in the limit picker at once.
    Preferences::shared().setValue(PreferenceKey::exportMaxMB, 2.0);
    EXPECT_EQ(limit->currentText(), QStringLiteral("2 MB"));
    // Picking PNG stores it and hides the limit, while the stored limit is kept for when JPEG
    // comes back.
    emit format->activated(QStringLiteral("png"));
    EXPECT_TRUE(Preferences::shared().boolean(PreferenceKey::exportPNG, false));
    EXPECT_FALSE(limit->isVisible()) << "PNG has no size limit";
    emit format->activated(QStringLiteral("jpeg"));
    EXPECT_TRUE(limit->isVisible());
    EXPECT_EQ(limit->currentText(), QStringLiteral("2 MB")) << "the stored limit comes back";

    // Values written from outside show as what the run will use.
    Preferences::shared().setValue(PreferenceKey::exportResolution, 333);
    Preferences::shared().setValue(PreferenceKey::exportMaxMB, 3.5);
    // A resolution outside the choices still shows 4096, while a limit of 3.5 is shown as it is.
    EXPECT_EQ(size->currentData().toInt(), 4096);
    EXPECT_EQ(limit->currentText(), QStringLiteral("3.5 MB"));
}

// A null answer is a cancelled pick: the picker is asked once and no run, message or success sheet
// follows.
TEST_F(ExportPanel, CancellingTheFolderPickerChangesNothing)
{
    open(2, pipeline);
    answer = std::nullopt;
    QTest::keyClick(panel.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return picks == 1; }));
    settle();
    EXPECT_FALSE(panel->run().working());
    EXPECT_EQ(errorLine(), QString());
    EXPECT_EQ(panel->successSheet(), nullptr);
}

TEST_F(ExportPanel, ASuccessfulRunEndsOnTheCelebratingSheet)
{
    // Five photos exported to a temporary folder, recording the progress text, the reveal request
    // and the success feedback.
    open(5, pipeline);
    QStringList progress;
    // The progress text is read at each change, so its history can be compared whole.
    QObject::connect(&panel->run(), &FolderExportRun::progressChanged, [&] {
        progress << panel->findChild<TextLine*>(QStringLiteral("export-progress-text"))->text();
    });
    QString revealedFolder;
    QStringList revealedFiles;
    // The stub records what would be revealed and reports it handled.
    FileRevealer::setHandlerForTesting([&](const QString& folder, const QStringList& files) {
        revealedFolder = folder;
        revealedFiles = files;
        return true;
    });
    const int successes = Haptics::successCount();
    QTemporaryDir target;
    ASSERT_TRUE(exportTo(target));

    // Six updates for five photos: one at the start and one after each photo.
    EXPECT_EQ(progress, (QStringList{"0 / 5", "1 / 5", "2 / 5", "3 / 5", "4 / 5", "5 / 5"}));
    // Exactly one success feedback per finished run.
    EXPECT_EQ(Haptics::successCount(), successes + 1);
    FolderExportSuccess* sheet = panel->successSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->celebrate(); }));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("folder-export-count"))->text(),
              QStringLiteral("5 photos exported"));
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("folder-export-failure")), nullptr);
    // Five photos give four thumbnails, with entrance indexes starting at 1.
    ASSERT_EQ(sheet->thumbnails().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheet->thumbnails()[i]->entrance().index, i + 1);
    // Every thumbnail arrives and comes to rest; the quote shows on screen.
    EXPECT_TRUE(waitUntil([&] { return sheet->thumbnails().last()->displayed() == RewardEntrance::Appearance{}; }));
    const QRect quote = ExportFixtures::placeIn(sheet->findChild<QWidget*>(QStringLiteral("folder-export-quote")), sheet);
    EXPECT_TRUE(waitUntil([&] { return ExportFixtures::inkPixelsOnScreen(sheet, quote) > 200; }));

    // Reveal hands the target folder and all five written files to the handler and leaves the
    // sheet open.
    QTest::mouseClick(sheet->findChild<TaveloButton*>(QStringLiteral("folder-export-reveal")), Qt::LeftButton);
    EXPECT_EQ(revealedFolder, target.path());
    EXPECT_EQ(revealedFiles.size(), 5);
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";

    // Return closes the sheet and the panel drops it; the five files stay in the folder.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return panel->successSheet() == nullptr; }));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 5);
}

TEST_F(ExportPanel, APartialFailureShowsWhatWasWrittenWithoutCelebrating)
{
    const ScopedPermissionChecks permissions; // the pipeline's thread starts under it
    ImagePipeline restricted;
    open(4, restricted);
    QTemporaryDir target;
    // Once two photos are written the folder is made read-only, so the remaining writes fail.
    QObject::connect(&panel->run(), &FolderExportRun::progressChanged, [&] {
        if (panel->run().progress() == 2)
            ::chmod(QFile::encodeName(target.path()).constData(), 0555);
    });
    const int successes = Haptics::successCount();
    ASSERT_TRUE(exportTo(target));
    // The pipeline is drained before the folder is made writable again, so no write can land after
    // the restore and the temporary directory can be deleted.
    restricted.waitForIdle();
    ::chmod(QFile::encodeName(target.path()).constData(), 0755);

    // The message names the folder, and the sheet repeats it under a "2 of 4" count, with no
    // quote, no celebration and no success feedback.
    EXPECT_EQ(errorLine(), FolderExportRun::folderNotWritableText(target.path()));
    FolderExportSuccess* sheet = panel->successSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("folder-export-count"))->text(),
              QStringLiteral("2 of 4 photos exported"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("folder-export-failure"))->text(), errorLine());
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("folder-export-quote")), nullptr);
    EXPECT_FALSE(sheet->celebrate());
    EXPECT_EQ(Haptics::successCount(), successes) << "no success feedback";
    sheet->close();
}

// "Show in folder" with no file manager answering tells where the files
// are, and can copy that place.
TEST_F(ExportPanel, ShowInFolderWithoutAFileManagerTellsWhereTheFilesAre)
{
    open(2, pipeline);
    // A handler that returns false acts as no file manager answering.
    FileRevealer::setHandlerForTesting([](const QString&, const QStringList&) { return false; });
    QTemporaryDir target;
    ASSERT_TRUE(exportTo(target));
    FolderExportSuccess* sheet = panel->successSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<TaveloButton*>(QStringLiteral("folder-export-reveal")), Qt::LeftButton);

    auto* alert = sheet->findChild<QDialog*>(QStringLiteral("reveal-unanswered"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(waitUntil([&] { return alert->isVisible(); }));
    QStringList texts;
    for (const QLabel* label : alert->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No file manager answered")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Your photos are in the folder “%1”.").arg(target.path())));
    // Copying the location puts the target path on the clipboard and closes the alert, while the
    // sheet stays open.
    QTest::mouseClick(alert->findChild<TaveloButton*>(QStringLiteral("reveal-copy-location")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), target.path());
    EXPECT_TRUE(waitUntil([&] { return !sheet->findChild<QDialog*>(QStringLiteral("reveal-unanswered")); }));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    sheet->close();
}

// Checks the count line in three languages for finished and stopped runs, then builds a success
// sheet from a hand-made result and checks that each quote label is tall enough for its wrapped
// text.
TEST(FolderExportSuccessSheet, CountLinesAndAWrappedQuoteShownWhole)
{
    const struct {
        const char* language;
        int written;
        int total;
        bool stopped;
        const char* expected;
    } cases[] = {
        {"en", 1, 1, false, "1 photo exported"},     {"en", 7, 7, false, "7 photos exported"},
        {"zh", 1, 1, false, "已导出 1 张"},          {"zh", 7, 7, false, "已导出 7 张"},
        {"fr", 1, 1, false, "1 photo exportée"},     {"fr", 7, 7, false, "7 photos exportées"},
        {"en", 1, 5, true, "1 of 5 photos exported"}, {"fr", 1, 5, true, "1 photo exportée sur 5"},
        {"zh", 2, 5, true, "已导出 2 张（共 5 张）"},
    };
    for (const auto& c : cases) {
        const ScopedLanguage language{QString::fromUtf8(c.language)};
        // `stopped` selects the "written of total" form, for example 1 of 5 in English.
        EXPECT_EQ(FolderExportSuccess::countText(c.written, c.total, c.stopped), QString::fromUtf8(c.expected));
    }

    const ScopedLanguage english{QStringLiteral("en")};
    // A result made without any run: one file, a total of 1, a long quote and one plain thumbnail
    // at index 0.
    FolderExportRun::Result result;
    result.files = {QStringLiteral("/x/a-framed.jpg")};
    result.total = 1;
    result.quote = PhotographyQuotes::all().at(18); // one of the longest
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    result.thumbnails = {{0, image}};
    FolderExportSuccess sheet(result, nullptr);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (QLabel* label : sheet.findChild<QWidget*>(QStringLiteral("folder-export-quote"))->findChildren<QLabel*>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    // The thumbnail's accessible name is built from the result's position and total.
    EXPECT_EQ(sheet.thumbnails().first()->accessibleName(), QStringLiteral("Exported photo 1 of 1"));
}

} // namespace
