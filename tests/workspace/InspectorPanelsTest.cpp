/*
 * Tests the inspector's panels inside the full workspace window: the placement panel's photo
 * chooser, the undo, redo and context menus of panel text fields, picker widths after a live
 * language switch, and focus tracking of layer fields. Tests edit the current photo through edit()
 * or the model and switch the inspector tab through state. They find widgets by object name and
 * mostly wait for them to show before sending focus, keys or context-menu events. Results are read
 * back from the model's settings and undo stacks, from state, and from the widgets themselves.
 */
#include "WorkspaceFixture.h"

#include "support/PickerChecks.h"
#include "ui/controls/GrowingTextField.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

namespace {

class InspectorPanelsTest : public WorkspaceFixture {};

// Placement written to one photo, with the whitespace layout and quick position the panel must
// derive when that photo is chosen.
struct SyncCase {
    double scale, x, y;
    WhitespaceLayout whitespace;
    int quickPosition;
};

TEST_F(InspectorPanelsTest, ChoosingAPhotoInThePlacementPanelDerivesItsControlsAndWritesNothing)
{
    // The second and last cases differ only in y: exactly 0.15 derives moreAbove, while the next
    // double above 0.15 derives free, so the boundary value itself counts.
    const SyncCase cases[] = {
        {0.82, 1, 0, WhitespaceLayout::balanced, 5},
        {0.6, 0, 0.15, WhitespaceLayout::moreAbove, -1},
        {0.6, 0.3, -0.15, WhitespaceLayout::moreBelow, -1},
        {0.7, -1, 1, WhitespaceLayout::free, 6},
        {0.6, 0, std::nextafter(0.15, 1.0), WhitespaceLayout::free, -1},
    };
    QStringList names;
    // Loops to size inclusive, giving one more photo than cases: p0 stays unedited, and p1 to p5
    // each take one case.
    for (int i = 0; i <= int(std::size(cases)); ++i)
        names << QStringLiteral("p%1").arg(i);
    addPhotos(names);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // update writes to the selected photo, so each photo is selected before its settings are
        // set.
        model->select(model->photos()[i + 1].id);
        FrameSettings s = model->current()->settings;
        s.scale = cases[i].scale;
        s.x = cases[i].x;
        s.y = cases[i].y;
        model->update(s);
    }
    // p0 is reselected and the set and undo depth are captured, so later checks can prove that
    // choosing photos writes nothing.
    model->select(model->photos()[0].id);
    const QList<PhotoItem> before = model->photos();
    const qsizetype steps = model->undoStack().size();

    // A narrow window is used because a regular-width window hides the chooser.
    state->setRegularWidth(false); // the chooser of a narrow window
    auto* chooser = find<QComboBox>(QStringLiteral("placement-photo"));
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so
        // the signal is emitted by hand as a pick would.
        chooser->setCurrentIndex(i + 1);
        emit chooser->activated(i + 1);
        settle();
        EXPECT_EQ(state->whitespace(), cases[i].whitespace) << i;
        EXPECT_EQ(state->quickPosition(), cases[i].quickPosition) << i;
        EXPECT_EQ(find<QComboBox>(QStringLiteral("frame-whitespace"))->currentData().toInt(), int(cases[i].whitespace));
    }
    // Choosing only derives controls: every photo's settings and the undo depth are unchanged.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(model->photos()[i].settings, before[i].settings) << i;
    EXPECT_EQ(model->undoStack().size(), steps);
}

// The desktop window is regular width: the filmstrip's photos and "Apply
// all" are the only ones.
TEST_F(InspectorPanelsTest, TheDesktopWindowShowsNoPhotoChooserInThePlacementPanel)
{
    addPhotos({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    state->setInspectorTab(InspectorTab::adjust);
    settle();
    // At this width the state reports regular width, which hides the chooser and the panel's
    // apply-to-all.
    EXPECT_GE(view->width(), 1100);
    EXPECT_TRUE(state->regularWidth());
    EXPECT_TRUE(find(QStringLiteral("placement-reset"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("placement-photo"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("placement-apply-to-all"))->isVisible());
}

// What a panel's text field shows, whatever kind of field it is.
QString shownText(const QWidget* field)
{
    // cleanText drops the spin box's prefix and suffix. Any field that is neither a line edit nor
    // a spin box is taken to be a GrowingTextField without checking.
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* spin = qobject_cast<const QSpinBox*>(field))
        return spin->cleanText();
    return static_cast<const GrowingTextField*>(field)->text();
}

// prepare makes the field exist on the current photo; read pulls the field's value out of settings
// for comparison.
struct FieldCase {
    InspectorTab tab;
    const char* field;
    std::function<void(FrameSettings&)> prepare;
    std::function<QString(const FrameSettings&)> read;
};

// The field keeps no history of its own: Ctrl+Z and Ctrl+Shift+Z step the
// editor's, a run of typing is one step, and the field shows what they restore.
TEST_F(InspectorPanelsTest, UndoAndRedoKeysInAPanelFieldStepTheEditorsHistory)
{
    // The film number reads as "1" when there are no film settings, matching what the spin box
    // would show.
    const FieldCase cases[] = {
        {InspectorTab::text, "layer-text-4",
         [](FrameSettings& s) {
             s.layers[4].visible = true;
             s.layers[4].text = QStringLiteral("Dawn");
         },
         [](const FrameSettings& s) { return s.layers[4].text; }},
        {InspectorTab::adjust, "film-top-label", [](FrameSettings& s) { s.style = FrameStyle::film; },
         [](const FrameSettings& s) { return s.film ? s.film->topLabel.value_or(QString()) : QString(); }},
        {InspectorTab::adjust, "film-number", [](FrameSettings& s) { s.style = FrameStyle::film; },
         [](const FrameSettings& s) { return QString::number(s.film ? s.film->number : 1); }},
    };
    addPhotos({QStringLiteral("one")});
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.field);
        edit(c.prepare);
        state->setInspectorTab(c.tab);
        QWidget* field = find(QString::fromLatin1(c.field));
        // The field may appear only after the tab switch and the edit are laid out, hence the wait
        // before focusing it.
        ASSERT_TRUE(waitUntil([&] { return field && field->isVisible(); }));
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        const QString before = c.read(model->current()->settings);
        const qsizetype steps = model->undoStack().size();

        // End then "2" appends to the value, for example "Dawn" becomes "Dawn2" in a single new
        // undo step.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("2"));
        const QString typed = c.read(model->current()->settings);
        ASSERT_EQ(typed, before + QStringLiteral("2"));
        ASSERT_EQ(model->undoStack().size(), steps + 1);

        // Ctrl+Z must undo the editor's step, leaving one redo entry, and the field must show the
        // restored value.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.read(model->current()->settings), before);
        EXPECT_EQ(shownText(field), before);
        EXPECT_EQ(model->undoStack().size(), steps);
        EXPECT_EQ(model->redoStack().size(), 1);

        // Ctrl+Shift+Z redoes the same step and empties the redo stack.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.read(model->current()->settings), typed);
        EXPECT_EQ(shownText(field), typed);
        EXPECT_EQ(model->undoStack().size(), steps + 1);
        EXPECT_TRUE(model->redoStack().isEmpty());
        // Focus is cleared so the next case starts with no field holding edits.
        field->clearFocus();
    }
}

// A right click on a field offers its own editing commands, but no Undo or
// Redo of its own beside the editor's.
// The shown entries of the menu that a right click on `target` opens; the menu
// is closed again. A spin box runs its menu in a loop of its own, so the menu
// is read from a timer either way.
QStringList contextMenuTitles(QWidget* target)
{
    // A 5 ms timer reads the active popup, because sendEvent may not return until a spin box's own
    // menu loop ends. The text before a tab drops shortcut hints, and the read flag ends the wait.
    QStringList titles;
    bool read = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                titles << action->text().section(QLatin1Char('\t'), 0, 0);
        read = true;
        poll.stop();
        menu->close();
    });
    poll.start();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &request);
    EXPECT_TRUE(waitUntil([&] { return read; }));
    return titles;
}

TEST_F(InspectorPanelsTest, APanelFieldsMenuLeavesUndoToTheEditor)
{
    addPhotos({QStringLiteral("one")});
    // Layer 4 must be visible for its field to exist, and the film style for the film fields; both
    // edits stay on the same photo.
    edit([](FrameSettings& s) { s.layers[4].visible = true; });
    state->setInspectorTab(InspectorTab::text);
    auto* layerField = find<GrowingTextField>(QStringLiteral("layer-text-4"));
    ASSERT_TRUE(waitUntil([&] { return layerField && layerField->isVisible(); }));
    edit([](FrameSettings& s) { s.style = FrameStyle::film; });
    state->setInspectorTab(InspectorTab::adjust);
    auto* labelField = find<QLineEdit>(QStringLiteral("film-top-label"));
    auto* numberField = find<QSpinBox>(QStringLiteral("film-number"));
    ASSERT_TRUE(waitUntil([&] { return labelField && labelField->isVisible() && numberField->isVisible(); }));

    // The mouse's menu of a text edit comes through its viewport, a spin box's
    // through the line inside it; each keeps its other entries.
    const struct {
        QWidget* field;
        QWidget* target;
        QStringList kept;
    } cases[] = {
        {labelField, labelField, {QStringLiteral("&Paste")}},
        {layerField, layerField->viewport(), {QStringLiteral("&Paste")}},
        {numberField, numberField->findChild<QLineEdit*>(), {QStringLiteral("&Paste"), QStringLiteral("&Step up")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        // The layer field lives on the text tab and the film fields on the adjust tab.
        state->setInspectorTab(c.field == layerField ? InspectorTab::text : InspectorTab::adjust);
        ASSERT_TRUE(waitUntil([&] { return c.field->isVisible(); }));
        c.field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == c.field; }));
        const QStringList titles = contextMenuTitles(c.target);
        for (const QString& title : c.kept)
            EXPECT_TRUE(titles.contains(title)) << titles.join(u',').toStdString();
        EXPECT_FALSE(titles.contains(QStringLiteral("&Undo"))) << titles.join(u',').toStdString();
        EXPECT_FALSE(titles.contains(QStringLiteral("&Redo")));
        flushDeletes();
        // The popup took activation, so the window is made active again before the next case.
        QApplication::setActiveWindow(view.get());
    }
}

// Switched live, every picker of the inspector takes the width of its new texts
// ("Instantané", not "Instant" cut short).
TEST_F(InspectorPanelsTest, ALanguageSwitchRemeasuresThePickers)
{
    addPhotos({QStringLiteral("one")});
    // The instant style with every layer visible makes every picker of both tabs exist.
    edit([](FrameSettings& s) {
        s.style = FrameStyle::instant;
        for (TextLayer& layer : s.layers)
            layer.visible = true;
    });
    // Every picker is laid out and measured in English first.
    for (InspectorTab tab : {InspectorTab::text, InspectorTab::adjust}) {
        state->setInspectorTab(tab);
        settle();
    }
    // Setting the language preference switches the texts live, without rebuilding the window.
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("fr"));
    for (InspectorTab tab : {InspectorTab::text, InspectorTab::adjust}) {
        SCOPED_TRACE(tab == InspectorTab::text ? "text" : "adjust");
        state->setInspectorTab(tab);
        settle();
        const QList<QComboBox*> pickers = find(QStringLiteral("inspector-column"))->findChildren<QComboBox*>();
        ASSERT_FALSE(pickers.isEmpty());
        for (QComboBox* picker : pickers)
            expectMeasuredForItsTexts(picker);
    }
    // The style picker shows the French text in full.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("inspector-style"))->currentText(), QStringLiteral("Instantané"));
}

TEST_F(InspectorPanelsTest, TypingInALayerFieldMarksItsLayerFocused)
{
    addPhotos({QStringLiteral("one")});
    edit([](FrameSettings& s) { s.layers[1].visible = true; });
    state->setInspectorTab(InspectorTab::text);
    auto* field = find<GrowingTextField>(QStringLiteral("layer-text-1"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    field->setFocus();
    // Focusing the layer 1 field sets the focused layer to "model", and clearing focus resets it
    // to nullopt.
    EXPECT_EQ(state->focusedLayer(), QStringLiteral("model"));
    field->clearFocus();
    EXPECT_EQ(state->focusedLayer(), std::nullopt);
}

} // namespace
