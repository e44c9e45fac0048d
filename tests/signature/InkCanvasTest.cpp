#include "signature/InkCanvas.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A hand writing small loops that drift right (reference units), its
// pressure swelling and easing.
InkPoint handwriting(int i)
{
    const double angle = i * 2 * M_PI / 9;
    return {QPointF(30 + i * 1.1 + 11 * std::cos(angle), 70 + 0.3 * i + 11 * std::sin(angle)),
            0.7 + 0.25 * std::sin(i * 0.41)};
}

void tablet(InkCanvas& canvas, QEvent::Type type, const InkPoint& point)
{
    const QPointF at = ReferenceCanvasGeometry::toView(point.position, canvas.scroll());
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, canvas.mapToGlobal(at), point.force, 0, 0,
                       0, 0, 0, Qt::NoModifier, Qt::LeftButton, held);
    QApplication::sendEvent(&canvas, &event);
}

// Paints what the canvas asked to have repainted, as the event loop would
// next.
void repaintPending(InkCanvas& canvas)
{
    QCoreApplication::sendPostedEvents(&canvas, QEvent::UpdateRequest);
}

// What the screen shows: the window's backing store, as the repaints left it.
QImage shown(InkCanvas& canvas)
{
    repaintPending(canvas);
    const auto* image = dynamic_cast<const QImage*>(canvas.backingStore()->paintDevice());
    return image ? image->copy() : QImage();
}

// `blank` with the whole stroke painted over it from all its points, as the
// canvas transform puts it.
QImage paintedInOneGo(const QImage& blank, const InkStroke& stroke, const CanvasScroll& scroll)
{
    QImage image = blank.copy();
    QPainter painter(&image);
    painter.translate(-scroll.offset);
    painter.scale(scroll.zoom, scroll.zoom);
    InkDrawing::paintStroke(painter, stroke);
    return image;
}

// The pixels where two images differ, and the largest channel difference.
struct Difference {
    int pixels = 0;
    int largest = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int largest = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.pixels += largest > 0;
            d.largest = std::max(d.largest, largest);
        }
    return d;
}

} // namespace

TEST(InkCanvas, LiveStrokeShowsEveryPixelAsTheWholeStrokePaints)
{
    // The screen is checked as the partial repaints left it, point after
    // point, against the stroke painted from all its points at once; a
    // see-through ink shows any seam or doubled edge. Midway through some
    // strokes the zoom changes, so nothing kept for the old zoom may show.
    struct Case {
        InkPen pen;
        double width;
        double zoom;
        double zoomMidway;
    } cases[] = {
        {InkPen::fountain, 12, 1, 1}, // discs at most turns
        {InkPen::fountain, 12, 2, 2},
        {InkPen::fountain, 3, 2, 2}, // long bands between few discs
        {InkPen::fountain, 8, 1, 2},
        {InkPen::fountain, 8, 2, 1.5},
        {InkPen::marker, 8, 2, 2},
        {InkPen::monoline, 5, 1, 2},
    };
    constexpr int points = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pen " << int(c.pen) << ", width " << c.width << ", zoom " << c.zoom
                                        << " then " << c.zoomMidway);
        InkCanvas canvas(QSizeF(600, 400));
        canvas.resize(520, 360);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        canvas.setTool({false, c.pen, QColor(30, 60, 200, 150), c.width});
        CanvasScroll scroll = canvas.scroll();
        scroll.zoom = c.zoom;
        canvas.setScroll(scroll);
        const QImage blank = shown(canvas);
        ASSERT_FALSE(blank.isNull());

        tablet(canvas, QEvent::TabletPress, handwriting(0));
        for (int i = 1; i < points; ++i) {
            if (i == points / 2) {
                scroll.zoom = c.zoomMidway;
                canvas.setScroll(scroll);
            }
            tablet(canvas, QEvent::TabletMove, handwriting(i));
            repaintPending(canvas);
            if (i % 25 != 0 && i != points - 1)
                continue;
            ASSERT_TRUE(canvas.liveStroke());
            const Difference d = difference(shown(canvas), paintedInOneGo(blank, *canvas.liveStroke(), scroll));
            ASSERT_EQ(d.pixels, 0) << "after point " << i << ", largest difference " << d.largest;
        }
        tablet(canvas, QEvent::TabletRelease, handwriting(points - 1));
    }
}

namespace {

// The cursor says what a drag will do: a held Space pans in either mode,
// whichever way the mode changed while it was held.
TEST(InkCanvas, TheCursorShowsPanningWhileSpaceIsHeldInEitherMode)
{
    InkCanvas canvas(QSizeF(600, 400));
    canvas.setDrawingEnabled(true);
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    canvas.setPanKeyHeld(true);
    EXPECT_EQ(canvas.cursor().shape(), Qt::OpenHandCursor);
    canvas.setDrawingEnabled(false);
    canvas.setDrawingEnabled(true);
    EXPECT_EQ(canvas.cursor().shape(), Qt::OpenHandCursor);
    canvas.setPanKeyHeld(false);
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    canvas.setDrawingEnabled(false);
    EXPECT_EQ(canvas.cursor().shape(), Qt::OpenHandCursor);
}

} // namespace
