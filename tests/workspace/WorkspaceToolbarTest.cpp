/*
 * Checks the workspace toolbar against the fixture's view, model and state: which buttons are
 * shown and enabled for an empty or filled photo set, the selection, undo history and the busy
 * flag, and what clicks and shortcuts change. Helpers look each button up again by object name on
 * every call, so each assertion sees the toolbar as it is at that moment. Long photo names, the
 * collage seed and translated texts are covered too.
 */
#include "WorkspaceFixture.h"

#include "ui/controls/TaveloButton.h"
#include "ui/controls/TextLine.h"

namespace {

class WorkspaceToolbarTest : public WorkspaceFixture {
protected:
    TaveloButton* button(const char* name) const { return find<TaveloButton>(QString::fromLatin1(name)); }
    bool enabled(const char* name) const { return button(name)->isEnabled(); }
    // isVisibleTo asks whether the button would be visible relative to the view, so the check does
    // not depend on the top-level window being on screen.
    bool shown(const char* name) const { return button(name)->isVisibleTo(view.get()); }
    // QTest::keyClick takes the key and its modifiers separately, so the combination is split
    // before it is sent to the view.
    void press(QKeyCombination keys) { QTest::keyClick(view.get(), keys.key(), keys.keyboardModifiers()); }
};

} // namespace

TEST_F(WorkspaceToolbarTest, EmptySetOffersAddCollageAndSettingsOnly)
{
    EXPECT_TRUE(enabled("add-photos"));
    EXPECT_TRUE(enabled("collage"));
    EXPECT_FALSE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));
    EXPECT_FALSE(find("position-group")->isVisibleTo(view.get()));
    EXPECT_FALSE(shown("preview-set"));
    EXPECT_FALSE(shown("manage-photos"));
    EXPECT_TRUE(shown("settings"));

    // With no photos the collage button still opens the studio, only with an empty seed.
    QTest::mouseClick(button("collage"), Qt::LeftButton);
    EXPECT_TRUE(state->collageStudio());
    EXPECT_TRUE(state->collageSeed().isEmpty());
}

TEST_F(WorkspaceToolbarTest, PositionAndSetGroupFollowTheSet)
{
    addPhotos({QStringLiteral("Harbour at dawn")});
    EXPECT_TRUE(find("position-group")->isVisibleTo(view.get()));
    EXPECT_EQ(find<TextLine>("position-name")->text(), QStringLiteral("Harbour at dawn"));
    EXPECT_EQ(find<TextLine>("position-index")->text(), QStringLiteral("1 / 1"));
    EXPECT_FALSE(shown("preview-set"));

    // The list is copied before the second add, so the first photo's id is still at hand
    // afterwards.
    const QList<PhotoItem> older = {model->photos()};
    addPhotos({QStringLiteral("Pier")});
    EXPECT_TRUE(shown("preview-set"));
    EXPECT_TRUE(shown("manage-photos"));
    model->select(older.first().id);
    EXPECT_EQ(find<TextLine>("position-name")->text(), QStringLiteral("Harbour at dawn"));
    // Once Pier is added, the earlier photo reads as position 2 of 2.
    EXPECT_EQ(find<TextLine>("position-index")->text(), QStringLiteral("2 / 2"));

    // The counter keeps its width as its digits change.
    const int width = find<TextLine>("position-index")->sizeHint().width();
    find<TextLine>("position-index")->setText(QStringLiteral("1 / 2"));
    EXPECT_EQ(find<TextLine>("position-index")->sizeHint().width(), width);

    // Clearing the selection hides the whole position group, not just its texts.
    model->setSelected(std::nullopt);
    EXPECT_FALSE(find("position-group")->isVisibleTo(view.get()));
}

// A name of megabytes reaches the line already cut, never whole: measuring
// all of it froze the window. The cut never splits a character.
TEST_F(WorkspaceToolbarTest, LongNamesAreCutBeforeTheyAreMeasured)
{
    // The emoji is a surrogate pair, so a cut by raw UTF-16 count could split it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7"); // two UTF-16 units
    struct Case {
        QString name;
        QString shownStart;
    };
    // The first name, 10 MiB of 'n', shows as 200 'n' plus an ellipsis (201 units); the second has
    // 199 'a' plus the emoji, 201 units, and keeps all of them.
    const Case cases[] = {
        {QString(10 * 1024 * 1024, QLatin1Char('n')), QString(200, QLatin1Char('n'))},
        // Cut after 200 characters, the emoji whole.
        {QString(199, QLatin1Char('a')) + emoji + QString(5000, QLatin1Char('b')), QString(199, QLatin1Char('a')) + emoji},
    };
    for (const Case& c : cases) {
        addPhotos({c.name});
        const QString shown = find<TextLine>("position-name")->text();
        // A loose upper bound of 801 units proves the megabyte name never reaches the line whole.
        EXPECT_LE(shown.size(), 4 * 200 + 1);
        EXPECT_EQ(shown, c.shownStart + QChar(0x2026));
    }
}

TEST_F(WorkspaceToolbarTest, EnabledStatesFollowHistoryAndBusy)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    // The single edit gives one undo entry, so undo is enabled and redo is not yet.
    edit([](FrameSettings& s) { s.scale = 0.5; });
    EXPECT_TRUE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));

    QTest::mouseClick(button("undo"), Qt::LeftButton);
    EXPECT_TRUE(model->undoStack().isEmpty());
    EXPECT_FALSE(enabled("undo"));
    EXPECT_TRUE(enabled("redo"));

    // Busy disables the four buttons that change the set or its history, while preview, manage and
    // settings stay enabled.
    model->setBusy(true);
    for (const char* name : {"add-photos", "collage", "undo", "redo"})
        EXPECT_FALSE(enabled(name)) << name;
    for (const char* name : {"preview-set", "manage-photos", "settings"})
        EXPECT_TRUE(enabled(name)) << name;
    model->setBusy(false);
    EXPECT_TRUE(enabled("add-photos"));
    EXPECT_TRUE(enabled("redo"));
}

TEST_F(WorkspaceToolbarTest, ShortcutsActOnlyWhileTheirButtonIsEnabled)
{
    addPhotos({QStringLiteral("A")});
    edit([](FrameSettings& s) { s.scale = 0.5; });

    // While busy the open and undo shortcuts do nothing: no file picker opens and the single undo
    // entry stays.
    model->setBusy(true);
    press(Qt::CTRL | Qt::Key_O);
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_FALSE(state->filePicker());
    EXPECT_EQ(model->undoStack().size(), 1);
    // Settings stays usable during an import.
    press(Qt::CTRL | Qt::Key_Comma);
    EXPECT_TRUE(state->settingsSheet());
    state->setSettingsSheet(false);
    model->setBusy(false);

    // The view is made the active window before the remaining shortcuts are pressed.
    QApplication::setActiveWindow(view.get());
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_TRUE(model->undoStack().isEmpty());
    EXPECT_EQ(model->redoStack().size(), 1);
    // A second Ctrl+Z with an empty undo stack leaves the redo stack at one entry.
    press(Qt::CTRL | Qt::Key_Z); // nothing left to undo
    EXPECT_EQ(model->redoStack().size(), 1);
    // Redo moves the entry back and restores the scale of 0.5.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(model->undoStack().size(), 1);
    EXPECT_DOUBLE_EQ(model->current()->settings.scale, 0.5);

    // Ctrl+O always opens the importer for photos.
    state->setImportMode(ImportMode::logo);
    press(Qt::CTRL | Qt::Key_O);
    EXPECT_TRUE(state->filePicker());
    // Pressing the shortcut while in logo mode resets the import mode to photos.
    EXPECT_EQ(state->importMode(), ImportMode::photos);
    state->setFilePicker(false);
}

TEST_F(WorkspaceToolbarTest, CollageStartsFromTheFirstNinePhotosInSetOrder)
{
    QStringList names;
    // Twelve photos are added, so the seed has to stop at nine, taken in the model's set order.
    for (int i = 1; i <= 12; ++i)
        names << QString::number(i);
    addPhotos(names);
    QTest::mouseClick(button("collage"), Qt::LeftButton);
    ASSERT_EQ(state->collageSeed().size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(state->collageSeed()[i], model->photos()[i].id);
    EXPECT_TRUE(state->collageStudio());
}

TEST_F(WorkspaceToolbarTest, TextsFollowTheLanguageAtOnce)
{
    struct Case {
        const char* language;
        const char* add;
        const char* addHelp;
        const char* redoHelp;
    };
    const Case cases[] = {
        {"en", "Add photos", "Add photos (Ctrl+O)", "Redo (Ctrl+Shift+Z)"},
        {"fr", "Ajouter", "Ajouter des photos (Ctrl+O)", "Rétablir (Ctrl+Shift+Z)"},
        {"zh", "添加照片", "添加照片（Ctrl+O）", "重做（Ctrl+Shift+Z）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Setting the preference alone must update the texts; tooltips carry the shortcut, and
        // Chinese uses full-width parentheses around it.
        Preferences::shared().setValue(PreferenceKey::language, QString::fromLatin1(c.language));
        EXPECT_EQ(button("add-photos")->text(), QString::fromUtf8(c.add));
        EXPECT_EQ(button("add-photos")->toolTip(), QString::fromUtf8(c.addHelp));
        EXPECT_EQ(button("redo")->toolTip(), QString::fromUtf8(c.redoHelp));
    }
}
