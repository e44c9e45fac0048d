#include "canvas/CanvasView.h"

#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/ProgressSpinner.h"

#include <QAccessible>
#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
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

    // Completes the newest load with a red photo.
    void loadPreview()
    {
        previews->complete(previews->count() - 1, [](PreviewImages& images) {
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

    ScopedLanguage english{QStringLiteral("en")};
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

// An unreadable photo brings nothing more: the canvas stops waiting and shows
// a still mark instead of the frame, with nothing to drag.
TEST_F(CanvasViewTest, AFailedLoadStopsTheProgressAndShowsAStillMark)
{
    const QRgb background = pixel(QPoint(5, 5));
    previews->fail(0);
    EXPECT_TRUE(view.showsReadFailure());
    EXPECT_FALSE(view.findChild<ProgressSpinner*>()->isVisible());
    EXPECT_FALSE(view.showsCanvas());
    EXPECT_TRUE(view.handles().isEmpty());
    const QImage shot = view.grab().toImage();
    EXPECT_NE(shot.pixel(view.rect().center()), background); // the mark at the centre
    EXPECT_EQ(shot.pixel(QPoint(230, 30)), background);     // and no frame

    model.select(model.current()->id); // selected again: a new load, waited for
    EXPECT_FALSE(view.showsReadFailure());
    EXPECT_TRUE(view.findChild<ProgressSpinner*>()->isVisible());
    loadPreview();
    EXPECT_TRUE(view.showsCanvas());
    EXPECT_FALSE(view.findChild<ProgressSpinner*>()->isVisible());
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

TEST_F(CanvasViewTest, ReachingTheCentreAgainTicksOnceAndColoursTheGuide)
{
    loadPreview();
    FrameSettings s = settings();
    s.y = 0.1;
    model.update(s);
    const int ticks = Haptics::selectionCount();
    const QPoint start = photoCentre();
    const int toCentre = -int(std::lround(0.1 * view.canvasRect().height()));

    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    QTest::mouseMove(&view, start + QPoint(0, -20));
    EXPECT_FALSE(view.guides().snapY());
    QTest::mouseMove(&view, start + QPoint(0, toCentre + 3)); // within the snap zone
    EXPECT_TRUE(view.guides().snapY());
    EXPECT_EQ(settings().y, 0);
    QTest::mouseMove(&view, start + QPoint(0, toCentre - 2));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, start + QPoint(0, toCentre - 2));
    EXPECT_EQ(Haptics::selectionCount(), ticks + 1);
}

TEST_F(CanvasViewTest, ANewTemplateCrossFadesUnlessMotionIsReduced)
{
    loadPreview();
    view.grab();
    const auto change = [&](const std::function<void(FrameSettings&)>& edit) {
        FrameSettings s = settings();
        edit(s);
        model.update(s);
        view.grab();
    };
    change([](FrameSettings& s) { s.scale = 0.5; });
    EXPECT_FALSE(view.crossFading()); // redrawn in place
    change([](FrameSettings& s) { s.templateID = QStringLiteral("film"); });
    EXPECT_TRUE(view.crossFading());
    EXPECT_TRUE(waitUntil([&] { return !view.crossFading(); }));

    Accessibility::shared().setReduceMotionForTesting(true);
    change([](FrameSettings& s) { s.templateID = QStringLiteral("cinema"); });
    EXPECT_FALSE(view.crossFading());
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

// The touchpad's pinch arrives as native zoom steps between a begin and an
// end; each step's value adds to the magnification.
TEST_F(CanvasViewTest, TouchpadPinchZoomsThePhotoAsOneGesture)
{
    loadPreview();
    const QPointF photo = photoCentre();
    const auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, photo, photo,
                                  view.mapToGlobal(photo), value, QPointF());
        QApplication::sendEvent(&view, &event);
    };
    const double before = settings().scale;
    send(Qt::BeginNativeGesture, 0);
    send(Qt::ZoomNativeGesture, -0.005); // under the start delta: not a pinch yet
    EXPECT_EQ(settings().scale, before);
    send(Qt::ZoomNativeGesture, -0.2);
    send(Qt::ZoomNativeGesture, -0.1);
    send(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(settings().scale, before * 0.995 * 0.8 * 0.9, 1e-9);
    EXPECT_EQ(model.undoStack().size(), 1);
    EXPECT_FALSE(view.gestures().pinching());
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

// Assistive technology sees each handle as its own element inside the
// canvas: the photo with its instruction, each shown layer by its text, a
// logo without text by an empty name.
TEST_F(CanvasViewTest, HandlesAreSeparateAccessibleElements)
{
    loadPreview();
    FrameSettings s = settings();
    s.layers[LayerIndex::watermark].visible = true;
    s.layers[LayerIndex::watermark].imageFile = QStringLiteral("logo.png");
    model.update(s);

    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->childCount(), 3);
    EXPECT_EQ(canvas->child(0)->text(QAccessible::Name), QStringLiteral("Photo, drag to position"));
    EXPECT_EQ(canvas->child(1)->text(QAccessible::Name), QString());
    EXPECT_EQ(canvas->child(2)->text(QAccessible::Name), QStringLiteral("Morning light"));
    EXPECT_EQ(canvas->indexOfChild(canvas->child(2)), 2);

    const QPoint title = view.mapToGlobal(at(view.handles().at(2)));
    EXPECT_EQ(canvas->childAt(title.x(), title.y()), canvas->child(2));
    EXPECT_TRUE(canvas->child(2)->rect().contains(title));

    s.layers[LayerIndex::title].visible = false; // the elements follow the frame
    model.update(s);
    EXPECT_EQ(canvas->childCount(), 2);
    EXPECT_FALSE(canvas->child(2));
}

} // namespace
