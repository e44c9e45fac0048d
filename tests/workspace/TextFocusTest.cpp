/*
 * Checks that editing a text layer from the canvas moves keyboard focus to that layer's own field
 * on the inspector's text tab, and that a click on the picture takes focus back to the canvas.
 */
#include "WorkspaceFixture.h"

#include "workspace/editor/Workbench.h"

#include <QLineEdit>
#include <QTextEdit>

namespace {

class TextFocusTest : public WorkspaceFixture {
protected:
    Workbench& workbench() const { return *view->findChild<Workbench*>(); }
    // Each layer's field is found by the object name layer-text-N, so N is the layer's index.
    QWidget* field(int layer) const { return find(QStringLiteral("layer-text-%1").arg(layer)); }
};

} // namespace

TEST_F(TextFocusTest, EditingALayerFromTheCanvasFocusesItsOwnFieldAndAClickOnThePictureTakesItBack)
{
    addPhotos({QStringLiteral("A")});
    // Layers 0 and 4 are made visible so both fields exist; focus starts on 4 so the move to 0 can
    // be seen.
    edit([](FrameSettings& s) {
        s.layers[0].visible = true;
        s.layers[4].visible = true;
    });
    state->setInspectorTab(InspectorTab::text);
    ASSERT_TRUE(waitUntil([&] { return field(4) && field(4)->isVisible(); }));
    field(4)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field(4); }));

    // A double-click on the brand caption hands its id to the workbench.
    workbench().editText(QStringLiteral("brand"));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field(0); }));

    QWidget* canvas = find(QStringLiteral("editor-canvas"));
    ASSERT_NE(canvas, nullptr);
    // Clicks near the canvas corner, away from the centre.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == canvas; }));
}
