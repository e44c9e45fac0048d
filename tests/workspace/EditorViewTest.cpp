#include "WorkspaceFixture.h"

#include "document/LibraryPaths.h"
#include "platform/Haptics.h"
#include "ui/controls/TaveloButton.h"
#include "workspace/editor/StyleNameAlert.h"
#include "workspace/editor/StyleSavedNotice.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

namespace {

class EditorViewTest : public WorkspaceFixture {
protected:
    // Types `text` key by key, characters outside ASCII included.
    static void type(QWidget* field, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() > 0x20 && c.unicode() < 0x7f)
                QTest::keyClick(field, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown,
                                    QString(c), Qt::NoModifier);
        }
    }
    QDialog* dialog(const char* name) const
    {
        QDialog* d = find<QDialog>(QString::fromLatin1(name));
        return d && d->isVisible() ? d : nullptr;
    }
    void saveStyleNamed(const QString& typed)
    {
        state->setNameSheet(true);
        QDialog* alert = dialog("style-name-alert");
        ASSERT_NE(alert, nullptr);
        type(alert->findChild<QLineEdit*>(QStringLiteral("style-name-field")), typed);
        QTest::mouseClick(alert->findChild<TaveloButton*>(QStringLiteral("style-name-save")), Qt::LeftButton);
        flushDeletes();
    }
};

} // namespace

TEST_F(EditorViewTest, FirstLaunchStartsOnTheTemplatesWithCentredPlacement)
{
    EXPECT_EQ(state->inspectorTab(), InspectorTab::templates);
    EXPECT_EQ(state->quickPosition(), 4);
    EXPECT_EQ(state->importMode(), ImportMode::photos);
    EXPECT_FALSE(state->styleSaved());
    EXPECT_FALSE(find<StyleSavedNotice>("style-saved-notice")->isPresented());
    EXPECT_EQ(find("inspector-column")->width(), 380);
}

TEST_F(EditorViewTest, StyleNameTrimsOnlyToChooseTheDefaultName)
{
    addPhotos({QStringLiteral("A")});
    struct Case {
        const char* language;
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {"en", QStringLiteral("   "), QStringLiteral("My style")},
        {"zh", QStringLiteral("  "), QStringLiteral("我的风格")},
        {"fr", QString(), QStringLiteral("Mon style")},
        {"en", QString::fromUtf8("\u3000 "), QStringLiteral("My style")},
        {"en", QStringLiteral("  Soft light "), QStringLiteral("  Soft light ")},
    };
    int saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Preferences::shared().setValue(PreferenceKey::language, QString::fromLatin1(c.language));
        saveStyleNamed(c.typed);
        ASSERT_EQ(model->presets().size(), ++saves);
        const bool found = std::any_of(model->presets().cbegin(), model->presets().cend(),
                                       [&](const SavedPreset& p) { return p.name == c.stored; });
        EXPECT_TRUE(found);
        EXPECT_EQ(state->saveFeedback(), saves);
        EXPECT_TRUE(state->presetName().isEmpty());
        EXPECT_FALSE(state->nameSheet());
        EXPECT_EQ(dialog("style-name-alert"), nullptr);
    }
    // Tabs count as blank (a pasted name can hold them); a line break does not.
    EXPECT_EQ(StyleNameAlert::resolvedName(QStringLiteral("\t \t")), QStringLiteral("My style"));
    EXPECT_EQ(StyleNameAlert::resolvedName(QStringLiteral(" \n ")), QStringLiteral(" \n "));
}

TEST_F(EditorViewTest, SavingWithoutAPhotoShowsNothingButEmptiesTheField)
{
    const int successes = Haptics::successCount();
    saveStyleNamed(QStringLiteral("Mine"));
    EXPECT_TRUE(model->presets().isEmpty());
    EXPECT_EQ(state->saveFeedback(), 0);
    EXPECT_FALSE(state->styleSaved());
    EXPECT_EQ(Haptics::successCount(), successes);
    EXPECT_TRUE(state->presetName().isEmpty());
}

TEST_F(EditorViewTest, CancelAndEscapeCloseTheStyleNameAlertWithoutSaving)
{
    addPhotos({QStringLiteral("A")});
    state->setNameSheet(true);
    QTest::keyClicks(find<QLineEdit>("style-name-field"), QStringLiteral("Kept"));
    EXPECT_EQ(state->presetName(), QStringLiteral("Kept"));
    QTest::mouseClick(find<TaveloButton>("style-name-cancel"), Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(state->nameSheet());
    EXPECT_TRUE(model->presets().isEmpty());

    state->setNameSheet(true);
    // The field shows what was typed before.
    EXPECT_EQ(find<QLineEdit>("style-name-field")->text(), QStringLiteral("Kept"));
    QTest::keyClick(dialog("style-name-alert"), Qt::Key_Escape);
    flushDeletes();
    EXPECT_FALSE(state->nameSheet());
    EXPECT_TRUE(model->presets().isEmpty());
}

TEST_F(EditorViewTest, MessageAlertClearsTheMessageHoweverDismissed)
{
    model->setMessage(QStringLiteral("2 files could not be read."));
    QDialog* alert = dialog("message-alert");
    ASSERT_NE(alert, nullptr);
    QStringList texts;
    for (const QLabel* label : alert->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Notice")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2 files could not be read.")));

    QTest::keyClick(alert, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(dialog("message-alert"), nullptr);

    // A new message brings it back; OK clears it too.
    model->setMessage(QStringLiteral("Again"));
    ASSERT_NE(dialog("message-alert"), nullptr);
    QTest::mouseClick(find<TaveloButton>("message-ok"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(dialog("message-alert"), nullptr);
}

TEST_F(EditorViewTest, StyleSavedNoticeHoldsUntilTheLastSaveIsOldEnough)
{
    addPhotos({QStringLiteral("A")});
    auto* notice = find<StyleSavedNotice>("style-saved-notice");
    const int successes = Haptics::successCount();

    saveStyleNamed(QStringLiteral("One"));
    EXPECT_TRUE(state->styleSaved());
    EXPECT_TRUE(notice->isPresented());
    EXPECT_EQ(view->styleSavedTimer().interval(), 1600);
    QTest::qWait(250);
    const int remaining = view->styleSavedTimer().remainingTime();

    saveStyleNamed(QStringLiteral("Two"));
    EXPECT_EQ(Haptics::successCount(), successes + 2);
    EXPECT_TRUE(state->styleSaved());
    // The second save restarted the 1.6 s.
    EXPECT_GT(view->styleSavedTimer().remainingTime(), remaining + 150);

    // No notice while an import runs; it comes back when the import ends.
    model->setBusy(true);
    EXPECT_FALSE(notice->isPresented());
    model->setBusy(false);
    EXPECT_TRUE(notice->isPresented());

    view->styleSavedTimer().start(0);
    ASSERT_TRUE(waitUntil([&] { return !state->styleSaved(); }));
    EXPECT_FALSE(notice->isPresented());
    EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
}

TEST_F(EditorViewTest, SelectionAndHistoryChangesRederiveThePlacementControls)
{
    addPhotos({QStringLiteral("Corner"), QStringLiteral("Stock")});
    edit([](FrameSettings& s) {
        s.x = -1;
        s.y = -1;
    });
    settle();
    EXPECT_EQ(state->quickPosition(), 0);
    EXPECT_EQ(state->whitespace(), WhitespaceLayout::free);

    model->select(model->photos()[1].id);
    edit([](FrameSettings& s) {
        s.y = 0.15;
        s.scale = 0.6;
    });
    settle();
    EXPECT_EQ(state->whitespace(), WhitespaceLayout::moreAbove);
    EXPECT_EQ(state->quickPosition(), -1); // y 0.15 is no alignment cell

    model->select(model->photos()[0].id);
    settle();
    EXPECT_EQ(state->quickPosition(), 0);

    // An update without a new undo record re-derives nothing...
    FrameSettings settings = model->current()->settings;
    settings.x = 1;
    model->update(settings);
    settle();
    EXPECT_EQ(state->quickPosition(), 0);
    // ...an undo does.
    model->undo();
    settle();
    EXPECT_EQ(state->quickPosition(), 4);
}

// At the cap a new step keeps the history's length: the controls follow the
// change all the same.
TEST_F(EditorViewTest, AtTheHistoryCapResetPlacementStillRederives)
{
    addPhotos({QStringLiteral("A")});
    for (int i = 0; i < 40; ++i)
        edit([i](FrameSettings& s) { s.scale = 0.3 + i / 100.0; });
    settle();
    ASSERT_EQ(model->undoStack().size(), 40);
    state->setInspectorTab(InspectorTab::adjust);
    QTest::mouseClick(find<TaveloButton>(QStringLiteral("quick-position-8")), Qt::LeftButton);
    settle();
    ASSERT_EQ(state->quickPosition(), 8);
    ASSERT_EQ(state->whitespace(), WhitespaceLayout::free);

    QTest::mouseClick(find<TaveloButton>(QStringLiteral("placement-reset")), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->undoStack().size(), 40);
    EXPECT_EQ(state->quickPosition(), 4);
    EXPECT_EQ(state->whitespace(), WhitespaceLayout::balanced);
}

TEST(WorkspaceState, PlacementOfTheStockLayouts)
{
    struct Case {
        double x, y, scale;
        WhitespaceLayout whitespace;
        int quickPosition;
    };
    using enum WhitespaceLayout;
    const Case cases[] = {
        {0, 0, 0.82, balanced, 4}, {0, 0.15, 0.6, moreAbove, -1}, {0, -0.15, 0.6, moreBelow, -1},
        {0, 0, 0.88, free, 4},     {1, 1, 0.5, free, 8},          {-1, 0, 0.82, balanced, 3},
        {0.5, 0, 0.82, balanced, -1}, {1, -1, 0.6, free, 2},
    };
    for (const Case& c : cases) {
        FrameSettings s;
        s.x = c.x;
        s.y = c.y;
        s.scale = c.scale;
        const WorkspaceState::Placement p = WorkspaceState::placement(s);
        EXPECT_EQ(p.whitespace, c.whitespace) << c.x << "," << c.y << "," << c.scale;
        EXPECT_EQ(p.quickPosition, c.quickPosition) << c.x << "," << c.y << "," << c.scale;
    }
}

TEST_F(EditorViewTest, OpeningAToolRemembersHistoryUntilItCloses)
{
    addPhotos({QStringLiteral("A")});
    edit([](FrameSettings& s) { s.scale = 0.5; });
    edit([](FrameSettings& s) { s.scale = 0.6; });
    model->undo();
    state->setTool(EditorTool::whitespace);
    ASSERT_TRUE(state->toolEntry().has_value());
    EXPECT_EQ(state->toolEntry()->undo, 1);
    EXPECT_EQ(state->toolEntry()->redo.size(), 1);

    edit([](FrameSettings& s) { s.scale = 0.7; });
    state->setTool(EditorTool::position); // another tool keeps the entry
    EXPECT_EQ(state->toolEntry()->undo, 1);
    state->setTool(std::nullopt);
    EXPECT_FALSE(state->toolEntry().has_value());
}

TEST_F(EditorViewTest, DropsAreRefusedWhileAnImportRuns)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/Beach.jpg"))});
    const QPoint centre = view->rect().center();

    QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(state->dropTargeted());

    model->setBusy(true);
    QDropEvent refused(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(state->dropTargeted());

    model->setBusy(false);
    QApplication::sendEvent(view.get(), &enter);
    QDropEvent taken(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &taken);
    EXPECT_TRUE(taken.isAccepted());
}

TEST_F(EditorViewTest, ClosingTheCollageStudioEmptiesItsSeed)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    QTest::mouseClick(find<TaveloButton>("collage"), Qt::LeftButton);
    EXPECT_EQ(state->collageSeed().size(), 2);
    state->setCollageStudio(false);
    EXPECT_TRUE(state->collageSeed().isEmpty());
}

TEST(EditorViewSaving, ClosingTheWindowWritesTheSessionAtOnce)
{
    ScopedLibrary library;
    auto previews = std::make_shared<FakePreviewSource>();
    EditorView view(std::make_unique<EditorModel>(true, testOptions(previews, std::chrono::minutes(10))));
    view.show();
    view.model().append({makePhoto(QStringLiteral("A"))});
    view.model().flushPendingSave(); // the append's own save lands first
    const QString session = library.filePath(QStringLiteral("session.json"));
    QFile::remove(session);
    view.close();
    // Written before close returns, not when the debounce ends.
    EXPECT_TRUE(QFile::exists(session));
}

TEST(EditorViewSaving, CtrlQClosesTheWindowAndWritesTheSessionAtOnce)
{
    ScopedLibrary library;
    auto previews = std::make_shared<FakePreviewSource>();
    EditorView view(std::make_unique<EditorModel>(true, testOptions(previews, std::chrono::minutes(10))));
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.model().append({makePhoto(QStringLiteral("A"))});
    view.model().flushPendingSave(); // the append's own save lands first
    const QString session = library.filePath(QStringLiteral("session.json"));
    QFile::remove(session);
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(QFile::exists(session));
}

TEST(EditorViewSaving, LeavingTheActiveStateWritesTheSessionAtOnce)
{
    ScopedLibrary library;
    auto previews = std::make_shared<FakePreviewSource>();
    // A long debounce: only an immediate save can write within the wait.
    EditorView view(std::make_unique<EditorModel>(true, testOptions(previews, std::chrono::minutes(10))));
    view.model().append({makePhoto(QStringLiteral("A"))});
    // A photo joining the set is saved at once, on the writer's thread: let
    // that write land before the file is taken away.
    view.model().flushPendingSave();
    const QString session = library.filePath(QStringLiteral("session.json"));
    QFile::remove(session);
    view.applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_FALSE(QFile::exists(session));
    view.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(session); }));
}

TEST_F(EditorViewTest, EmptyingTheSetStartsTheNextImportFresh)
{
    const QList<PhotoItem> photos = addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    state->setEditing(true);
    model->removePhotos({photos[0].id});
    EXPECT_TRUE(state->editing());
    model->removePhotos({photos[1].id});
    EXPECT_FALSE(state->editing());
    // Without the editing flag an import counts as started from the start
    // screen, which never takes the last style.
    EXPECT_EQ(model->styleForImport(std::nullopt, !state->editing(), true), FrameSettings());
}
