#include "canvas/CanvasView.h"

#include "canvas/ProgressSpinner.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "support/EditorFixtures.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A canvas over a model whose selected photo (4000 x 3000, a 3:4 frame) has
// its preview: a red photo on a white frame.
class CanvasViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Accessibility::shared().setReduceMotionForTesting(false);
        PhotoItem photo = makePhoto(QStringLiteral("A"));
        for (TextLayer& layer : photo.settings.layers)
            layer.visible = false;
        TextLayer& title = photo.settings.layers[LayerIndex::title];
        title.visible = true;
        title.text = QStringLiteral("Morning light");
        title.y = 0.9;
        model.append({photo});
        view.resize(1000, 800);
        view.show();
    }
    void TearDown() override { Accessibility::shared().setReduceMotionForTesting(std::nullopt); }

    void loadPreview()
    {
        previews->complete(0, [](PreviewImages& images) {
            images.photo = QImage(400, 300, QImage::Format_RGB32);
            images.photo.fill(Qt::red);
        });
    }
    QPoint at(const CanvasLayout::Handle& handle) const
    {
        return (view.canvasRect().topLeft() + handle.centre).toPoint();
    }
    QPoint photoCentre() const { return at(view.handles().at(0)); }
    const FrameSettings settings() const { return model.current()->settings; }
    QRgb pixel(QPoint p) { return view.grab().toImage().pixel(p); }
    void ctrlWheel(QPoint p, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QWheelEvent event(p, view.mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    QStringList edited;
    CanvasView view{model, [this](const QString& id) { edited.append(id); }};
};

TEST_F(CanvasViewTest, ShowsProgressUntilThePreviewArrivesThenTheFittedFrame)
{
    EXPECT_FALSE(view.showsCanvas());
    EXPECT_TRUE(view.findChild<ProgressSpinner*>()->isVisible());
    EXPECT_TRUE(view.handles().isEmpty());

    loadPreview();
    ASSERT_TRUE(view.showsCanvas());
    EXPECT_FALSE(view.findChild<ProgressSpinner*>()->isVisible());
    EXPECT_EQ(view.canvasRect(), QRectF(215, 20, 570, 760));
    EXPECT_EQ(view.objectName(), QStringLiteral("editor-canvas"));
    EXPECT_EQ(qRed(pixel(photoCentre())), 255);
    EXPECT_EQ(pixel(QPoint(230, 30)), qRgb(255, 255, 255)); // the frame's white margin
}

TEST_F(CanvasViewTest, DraggingThePhotoMovesItWithGuidesAndOneUndoStep)
{
    loadPreview();
    const QPoint start = photoCentre();
    const QRectF canvas = view.canvasRect();
    const QPoint below = start + QPoint(0, 200); // white frame now, photo after the drag
    ASSERT_EQ(pixel(below), qRgb(255, 255, 255));
    EXPECT_FALSE(view.guides().guidesVisible());

    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&view, start + QPoint(1, 0)); // under the start distance
    EXPECT_TRUE(model.undoStack().isEmpty());
    for (int dy = 20; dy <= 152; dy += 22)
        QTest::mouseMove(&view, start + QPoint(0, dy));
    EXPECT_TRUE(view.guides().guidesVisible());
    EXPECT_TRUE(view.guides().snapX());  // still on the vertical centre line
    EXPECT_FALSE(view.guides().snapY());
    EXPECT_NEAR(settings().y, 152 / canvas.height(), 1e-9);
    EXPECT_EQ(settings().x, 0);
    EXPECT_EQ(qRed(pixel(below)), 255);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, start + QPoint(0, 152));

    EXPECT_EQ(model.undoStack().size(), 1);
    EXPECT_FALSE(view.gestures().dragging());
    EXPECT_TRUE(view.guides().guidesVisible()); // they linger a moment
    EXPECT_TRUE(waitUntil([&] { return !view.guides().guidesVisible(); }));
}

TEST_F(CanvasViewTest, CtrlWheelBurstZoomsThePhotoAsOneGesture)
{
    loadPreview();
    const QPoint photo = photoCentre();
    const double before = settings().scale;

    ctrlWheel(photo, -120);
    ctrlWheel(photo, -120);
    EXPECT_NEAR(settings().scale, before / 1.21, 1e-9);
    EXPECT_EQ(model.undoStack().size(), 1);

    ctrlWheel(photo, 120, Qt::NoModifier); // plain scrolling is not a zoom
    ctrlWheel(QPoint(5, 5), 120);           // within the burst the pointer may wander off the photo
    EXPECT_NEAR(settings().scale, before / 1.1, 1e-9);
    EXPECT_EQ(model.undoStack().size(), 1);

    EXPECT_TRUE(waitUntil([&] { return !view.gestures().pinching(); })); // the burst ends after a pause
    ctrlWheel(QPoint(5, 5), 120); // a new one must start on the photo
    EXPECT_NEAR(settings().scale, before / 1.1, 1e-9);
    EXPECT_EQ(model.undoStack().size(), 1);

    ctrlWheel(photoCentre(), 120 * 20); // far past the top of the range
    EXPECT_EQ(settings().scale, 1.0);
    EXPECT_EQ(model.undoStack().size(), 2);
    ctrlWheel(photoCentre(), -120); // turning back responds at once
    EXPECT_NEAR(settings().scale, 1 / 1.1, 1e-9);
}

TEST_F(CanvasViewTest, DoubleClickOnALayerReportsItAndChangesNothing)
{
    loadPreview();
    const QList<CanvasLayout::Handle> handles = view.handles();
    ASSERT_EQ(handles.size(), 2);
    EXPECT_EQ(view.handleLabel(handles.at(1)), QStringLiteral("Morning light"));
    const FrameSettings before = settings();

    QTest::mouseDClick(&view, Qt::LeftButton, {}, at(handles.at(1)));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, photoCentre());
    EXPECT_EQ(edited, QStringList{QStringLiteral("title")});
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(model.undoStack().isEmpty());
}

TEST_F(CanvasViewTest, DraggingALayerMovesItNotThePhoto)
{
    loadPreview();
    const CanvasLayout::Handle title = view.handles().at(1);
    const QPoint start = at(title);
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&view, start + QPoint(0, -50));
    QTest::mouseMove(&view, start + QPoint(0, -100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, start + QPoint(0, -100));
    EXPECT_NEAR(settings().layers[LayerIndex::title].y, 0.9 - 100 / view.canvasRect().height(), 1e-9);
    EXPECT_EQ(settings().y, 0);
    EXPECT_EQ(model.undoStack().size(), 1);
}

} // namespace
