#include "WorkspaceFixture.h"

#include "ui/GrowingTextField.h"

#include <QComboBox>

#include <cmath>

namespace {

class InspectorPanelsTest : public WorkspaceFixture {};

struct SyncCase {
    double scale, x, y;
    int whitespace, quickPosition;
};

TEST_F(InspectorPanelsTest, ChoosingAPhotoInThePlacementPanelDerivesItsControlsAndWritesNothing)
{
    const SyncCase cases[] = {
        {0.82, 1, 0, 0, 5},
        {0.6, 0, 0.15, 1, -1},
        {0.6, 0.3, -0.15, 2, -1},
        {0.7, -1, 1, 3, 6},
        {0.6, 0, std::nextafter(0.15, 1.0), 3, -1},
    };
    QStringList names;
    for (int i = 0; i <= int(std::size(cases)); ++i)
        names << QStringLiteral("p%1").arg(i);
    addPhotos(names);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        model->select(model->photos()[i + 1].id);
        FrameSettings s = model->current()->settings;
        s.scale = cases[i].scale;
        s.x = cases[i].x;
        s.y = cases[i].y;
        model->update(s);
    }
    model->select(model->photos()[0].id);
    const QList<PhotoItem> before = model->photos();
    const qsizetype steps = model->undoStack().size();

    state->setRegularWidth(false); // the chooser of a narrow window
    auto* chooser = find<QComboBox>(QStringLiteral("placement-photo"));
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        chooser->setCurrentIndex(i + 1);
        emit chooser->activated(i + 1);
        settle();
        EXPECT_EQ(state->whitespace(), cases[i].whitespace) << i;
        EXPECT_EQ(state->quickPosition(), cases[i].quickPosition) << i;
        EXPECT_EQ(find<QComboBox>(QStringLiteral("frame-whitespace"))->currentData().toInt(), cases[i].whitespace);
    }
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(model->photos()[i].settings, before[i].settings) << i;
    EXPECT_EQ(model->undoStack().size(), steps);
}

// The desktop window is regular width: the filmstrip's photos and "Apply
// all" are the only ones.
TEST_F(InspectorPanelsTest, TheDesktopWindowShowsNoPhotoChooserInThePlacementPanel)
{
    addPhotos({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    state->setMacInspector(QStringLiteral("adjust"));
    settle();
    EXPECT_GE(view->width(), 1100);
    EXPECT_TRUE(state->regularWidth());
    EXPECT_TRUE(find(QStringLiteral("placement-reset"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("placement-photo"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("placement-apply-to-all"))->isVisible());
}

TEST_F(InspectorPanelsTest, TypingInALayerFieldMarksItsLayerFocused)
{
    addPhotos({QStringLiteral("one")});
    edit([](FrameSettings& s) { s.layers[1].visible = true; });
    state->setMacInspector(QStringLiteral("text"));
    auto* field = find<GrowingTextField>(QStringLiteral("layer-text-1"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    field->setFocus();
    EXPECT_EQ(state->focusedLayer(), QStringLiteral("model"));
    field->clearFocus();
    EXPECT_EQ(state->focusedLayer(), std::nullopt);
}

} // namespace
