/*
 * Runs one test through the whole workspace. A double-click on the caption's canvas handle must
 * select that layer and switch the inspector to the Text tab.
 */
#include "canvas/CanvasView.h"

#include "../workspace/WorkspaceFixture.h"

namespace {

using CanvasInWorkbench = WorkspaceFixture;

// Double-clicking a caption on the canvas selects that layer and opens the
// inspector's Text tab, whichever tab was open.
TEST_F(CanvasInWorkbench, DoubleClickOnACaptionOpensItInTheTextTab)
{
    addPhotos({QStringLiteral("A")});
    edit([](FrameSettings& s) {
        s.layers[LayerIndex::caption].visible = true;
        s.layers[LayerIndex::caption].text = QStringLiteral("Evening by the water");
    });
    // Completing the newest preview load gives the canvas an image. Without it the canvas shows no
    // frame and has no handles to click.
    previews->complete(previews->count() - 1, [](PreviewImages& images) {
        images.photo = QImage(300, 200, QImage::Format_RGB32);
        images.photo.fill(Qt::darkGreen);
    });
    // The test starts on Adjust so that the switch to Text can be seen.
    state->setInspectorTab(InspectorTab::adjust);

    auto* canvas = find<CanvasView>(QStringLiteral("editor-canvas"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->showsCanvas());
    const QList<CanvasLayout::Handle> handles = canvas->handles();
    ASSERT_EQ(handles.last().id, QStringLiteral("caption"));
    // Handle centres are relative to the canvas rectangle, so its top-left corner is added to get
    // widget coordinates.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, (canvas->canvasRect().topLeft() + handles.last().centre).toPoint());

    EXPECT_EQ(state->inspectorTab(), InspectorTab::text);
    EXPECT_EQ(state->selectedLayerID(), std::optional<QString>(QStringLiteral("caption")));
}

} // namespace
