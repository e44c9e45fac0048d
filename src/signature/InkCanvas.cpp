/*
 * Implements the signing surface. Committed strokes live in drawing_ and are cached in inkLayer_,
 * an image at reference size, while the stroke in progress is held in liveStroke_ and painted over
 * it until the pen lifts. Mouse and tablet events either feed beginStroke, extendStroke and
 * endStroke or pan by moving scroll_ through ReferenceCanvasGeometry. endStroke, clear, undo and
 * redo push whole drawings onto two stacks, and painting maps reference coordinates to the view
 * with scroll_'s offset and zoom.
 */
#include "signature/InkCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A mouse has no pressure: a quick movement thins the fountain pen's line
// the way a light, fast hand does.
double forceFromSpeed(double pixelsPerMillisecond)
{
    // For example 0 px/ms gives 1.1, clamped to 1.0; 1 px/ms gives 0.7; from about 2.125 px/ms up
    // every speed gives the floor of 0.25.
    return std::clamp(1.1 - pixelsPerMillisecond / 2.5, 0.25, 1.0);
}

} // namespace

InkCanvas::InkCanvas(QSizeF referenceSize, QWidget* parent)
    : QWidget(parent), referenceSize_(referenceSize)
{
    setObjectName(QStringLiteral("signing-canvas"));
    // Touch events are not accepted; StrongFocus lets a click or Tab give it the focus, so its own
    // Space handling can work.
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // The layer exists from the start, so paintEvent always has an image of at least 1×1.
    renderInkLayer();
}

void InkCanvas::setDrawing(const InkDrawing& drawing)
{
    // A stroke in progress is dropped, not committed, and the undo and redo stacks are kept as
    // they are.
    liveStroke_.reset();
    liveFountain_ = LiveFountain();
    drawing_ = drawing;
    renderInkLayer();
    update();
    emit drawingChanged();
}

void InkCanvas::setTool(const InkTool& tool)
{
    tool_ = tool;
}

void InkCanvas::setDrawingEnabled(bool enabled)
{
    drawingEnabled_ = enabled;
    // Turning drawing off mid-stroke commits the part already drawn instead of losing it.
    if (!enabled && liveStroke_)
        endStroke();
    // One rule for the cursor: a held Space pans in either mode.
    setPanKeyHeld(spaceHeld_);
}

// Shared by undo, redo and clear; unlike setDrawing it leaves a live stroke in place.
void InkCanvas::replaceDrawing(const InkDrawing& drawing)
{
    drawing_ = drawing;
    renderInkLayer();
    update();
    emit drawingChanged();
}

void InkCanvas::undo()
{
    if (undoStack_.isEmpty())
        return;
    // The current drawing moves to the other stack, so an undo followed by a redo returns exactly
    // to it.
    redoStack_.append(drawing_);
    replaceDrawing(undoStack_.takeLast());
}

void InkCanvas::redo()
{
    if (redoStack_.isEmpty())
        return;
    undoStack_.append(drawing_);
    replaceDrawing(redoStack_.takeLast());
}

void InkCanvas::clear()
{
    // Nothing is pushed when the drawing is already empty, so repeated Clears add no undo steps.
    if (drawing_.isEmpty() && drawing_.strokes.isEmpty())
        return;
    undoStack_.append(drawing_);
    // A Clear, like a new stroke, discards whatever could have been redone.
    redoStack_.clear();
    replaceDrawing(InkDrawing{});
}

void InkCanvas::setScroll(const CanvasScroll& scroll)
{
    // Setting an equal scroll neither repaints nor emits scrolled.
    if (scroll == scroll_)
        return;
    scroll_ = scroll;
    update();
    emit scrolled();
}

void InkCanvas::zoomAbout(double zoom, QPointF anchor)
{
    setScroll(ReferenceCanvasGeometry::zoomedAbout(scroll_, zoom, anchor, size(), referenceSize_));
}

void InkCanvas::renderInkLayer()
{
    // Rounded and at least 1×1: a 1200.4×799.6 reference gives a 1200×800 image and a scale of
    // 1200/1200.4.
    const QSize size(std::max(1, int(std::lround(referenceSize_.width()))),
                     std::max(1, int(std::lround(referenceSize_.height()))));
    inkLayer_ = drawing_.image(referenceSize_, size.width() / std::max(referenceSize_.width(), 1.0));
}

void InkCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A reference point p lands at p·zoom − offset: zoom 2 and offset (100, 0) put reference (60,
    // 10) at view (20, 20).
    painter.translate(-scroll_.offset);
    painter.scale(scroll_.zoom, scroll_.zoom);
    painter.drawImage(QRectF(QPointF(0, 0), referenceSize_), inkLayer_);
    // A live eraser stroke is not painted here, since extendStroke has already cleared it from
    // inkLayer_ piece by piece.
    if (!liveStroke_ || liveStroke_->erases)
        return;
    if (liveStroke_->pen == InkPen::fountain)
        liveFountain_.paint(painter, *liveStroke_, painter.worldTransform().inverted().mapRect(QRectF(event->rect())));
    else
        InkDrawing::paintStroke(painter, *liveStroke_);
}

double InkCanvas::forceFor(QPointF viewPoint, std::optional<double> pressure)
{
    // A tablet's pressure is used as given, clamped to 0–1; the speed estimate is used only for
    // the mouse.
    if (pressure)
        return std::clamp(*pressure, 0.0, 1.0);
    const qint64 now = strokeClock_.elapsed();
    const double distance = std::hypot(viewPoint.x() - lastViewPoint_.x(), viewPoint.y() - lastViewPoint_.y());
    // At least 1 ms is assumed between events, so two in the same millisecond do not divide by
    // zero. Example: 5 px in 4 ms is 1.25 px/ms, force 0.6, and a previous force of 1 smooths to
    // 0.88.
    const double speed = distance / double(std::max<qint64>(now - lastPointTime_, 1));
    lastPointTime_ = now;
    // Smoothed, so the line's width flows instead of jittering with each event.
    lastForce_ = lastForce_ * 0.7 + forceFromSpeed(speed) * 0.3;
    return lastForce_;
}

void InkCanvas::beginStroke(QPointF viewPoint, std::optional<double> pressure)
{
    InkStroke stroke;
    stroke.erases = tool_.eraser;
    stroke.pen = tool_.pen;
    stroke.color = tool_.color;
    // The eraser is divided by the zoom so it always covers 18 screen pixels: at zoom 2 it is 9
    // reference units wide.
    stroke.width = tool_.eraser ? eraserScreenWidth / std::max(scroll_.zoom, 0.0001) : tool_.width;
    strokeClock_.start();
    lastPointTime_ = 0;
    lastViewPoint_ = viewPoint;
    // A mouse stroke starts at full force; the clock restarts so the first interval is measured
    // from the press.
    lastForce_ = pressure ? *pressure : 1.0;
    stroke.points.append({ReferenceCanvasGeometry::toReference(viewPoint, scroll_), lastForce_});
    liveStroke_ = stroke;
    liveFountain_ = LiveFountain();
    // The first dab is cleared from the layer at once, so a press alone shows the eraser's effect.
    if (stroke.erases) {
        QPainter painter(&inkLayer_);
        InkDrawing::paintStroke(painter, stroke);
    }
    update();
}

void InkCanvas::extendStroke(QPointF viewPoint, std::optional<double> pressure)
{
    if (!liveStroke_)
        return;
    // Moves under 0.75 view pixels are dropped without updating lastViewPoint_, so slow drift
    // still adds a point once it adds up; in reference units the threshold shrinks as the zoom
    // grows.
    if (std::hypot(viewPoint.x() - lastViewPoint_.x(), viewPoint.y() - lastViewPoint_.y()) < 0.75)
        return;
    const double force = forceFor(viewPoint, pressure);
    lastViewPoint_ = viewPoint;
    liveStroke_->points.append({ReferenceCanvasGeometry::toReference(viewPoint, scroll_), force});
    if (liveStroke_->erases) {
        // The eraser shows its effect as it goes: only the newest piece is cleared.
        InkStroke piece = *liveStroke_;
        // Beginning and the append above guarantee at least two points, so the piece is the
        // segment from the previous point to the new one.
        piece.points = piece.points.mid(piece.points.size() - 2);
        QPainter painter(&inkLayer_);
        InkDrawing::paintStroke(painter, piece);
    }
    // Only the newest pieces change on screen: the curve through the points
    // bends its last piece again when a point follows.
    const qsizetype n = liveStroke_->points.size();
    QPolygonF changed;
    for (qsizetype i = std::max<qsizetype>(0, n - 3); i < n; ++i)
        changed << ReferenceCanvasGeometry::toView(liveStroke_->points[i].position, scroll_);
    // The margin covers the widest ink plus 2 pixels: width 6 at zoom 1.5 reaches 13.25 pixels
    // beyond the points.
    const double reach = liveStroke_->width * 1.25 * scroll_.zoom + 2;
    update(changed.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect());
}

void InkCanvas::endStroke()
{
    if (!liveStroke_)
        return;
    const InkStroke stroke = *liveStroke_;
    liveStroke_.reset();
    liveFountain_ = LiveFountain();
    // The drawing before the stroke is pushed, so one undo removes the whole stroke.
    undoStack_.append(drawing_);
    redoStack_.clear();
    drawing_.strokes.append(stroke);
    if (stroke.erases) {
        // The eraser showed its path piece by piece; the kept drawing clears
        // along the smooth curve, so show exactly that.
        renderInkLayer();
    } else {
        // A pen stroke is painted onto the cached layer on its own instead of re-rendering every
        // stroke.
        QPainter painter(&inkLayer_);
        InkDrawing::paintStroke(painter, stroke);
    }
    update();
    emit drawingChanged();
}

void InkCanvas::beginPan(QPointF viewPoint)
{
    panFrom_ = viewPoint;
    setCursor(Qt::ClosedHandCursor);
}

void InkCanvas::mousePressEvent(QMouseEvent* event)
{
    // A left press pans instead of drawing in Move mode or while Space is held; the middle button
    // always pans.
    const bool pans = event->button() == Qt::MiddleButton
                      || (event->button() == Qt::LeftButton && (!drawingEnabled_ || spaceHeld_));
    if (pans)
        beginPan(event->position());
    else if (event->button() == Qt::LeftButton)
        beginStroke(event->position(), std::nullopt);
    event->accept();
}

void InkCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (panFrom_) {
        const QPointF delta = *panFrom_ - event->position();
        // The start moves with each event, so each step scrolls only by the movement since the
        // last one.
        panFrom_ = event->position();
        setScroll(ReferenceCanvasGeometry::scrolledBy(scroll_, delta, size(), referenceSize_));
    } else {
        extendStroke(event->position(), std::nullopt);
    }
    event->accept();
}

void InkCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (panFrom_) {
        panFrom_.reset();
        // Restores the open hand or the cross once the drag ends.
        setPanKeyHeld(spaceHeld_);
    } else {
        // The release point is added as a last point before the stroke is committed; without a
        // live stroke both calls do nothing.
        extendStroke(event->position(), std::nullopt);
        endStroke();
    }
    event->accept();
}

void InkCanvas::tabletEvent(QTabletEvent* event)
{
    // A pen press has no middle-button case: it draws unless Move mode or Space asks for a pan.
    const bool drawing = drawingEnabled_ && !spaceHeld_;
    switch (event->type()) {
    case QEvent::TabletPress:
        if (drawing)
            beginStroke(event->position(), event->pressure());
        else
            beginPan(event->position());
        break;
    case QEvent::TabletMove:
        if (panFrom_) {
            const QPointF delta = *panFrom_ - event->position();
            panFrom_ = event->position();
            setScroll(ReferenceCanvasGeometry::scrolledBy(scroll_, delta, size(), referenceSize_));
        } else {
            extendStroke(event->position(), event->pressure());
        }
        break;
    case QEvent::TabletRelease:
        if (panFrom_)
            panFrom_.reset();
        else
            endStroke();
        break;
    default:
        break;
    }
    event->accept();
}

void InkCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of 120 multiplies the zoom by 1.15, two notches by about 1.32.
        const double steps = event->angleDelta().y() / 120.0;
        zoomAbout(scroll_.zoom * std::pow(1.15, steps), event->position());
    } else {
        // Without pixel deltas each notch scrolls 48 pixels.
        QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 120.0 * 48
                                                     : QPointF(event->pixelDelta());
        // With Shift, a purely vertical wheel scrolls horizontally.
        if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
            delta = QPointF(delta.y(), 0);
        setScroll(ReferenceCanvasGeometry::scrolledBy(scroll_, -delta, size(), referenceSize_));
    }
    event->accept();
}

void InkCanvas::setPanKeyHeld(bool held)
{
    spaceHeld_ = held;
    // During a drag the closed hand stays; the cursor is set again when the pan ends.
    if (!panFrom_)
        setCursor(held || !drawingEnabled_ ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void InkCanvas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        // Auto-repeated presses and releases change nothing, so holding Space keeps the pan until
        // the real release.
        if (!event->isAutoRepeat())
            setPanKeyHeld(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InkCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            setPanKeyHeld(false);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool InkCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The pinch value is a relative change: 0.1 zooms 10% in, −0.1 zooms 10% out.
            zoomAbout(scroll_.zoom * (1 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}
