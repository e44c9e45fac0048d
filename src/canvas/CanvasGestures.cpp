#include "canvas/CanvasGestures.h"

#include "document/EditorModel.h"
#include "imaging/render/CompositionRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Far below a pixel on any canvas.
constexpr double roundingNoise = 1e-9;

} // namespace

bool CanvasGestures::dragBegins(QPointF translation)
{
    return std::hypot(translation.x(), translation.y()) >= dragStartDistance;
}

QPointF CanvasGestures::effectiveOffset(const PhotoItem& item, const FrameSettings& settings, QSizeF canvas)
{
    const QRectF p = CompositionRenderer::photoRect(item, settings, canvas);
    const double W = canvas.width();
    const double H = canvas.height();
    // A centred rectangle computed through film millimetres comes back a
    // rounding error off the centre; that is centred, not a stored offset.
    const auto cleaned = [](double offset) { return std::abs(offset) < roundingNoise ? 0.0 : offset; };
    return QPointF(cleaned((p.center().x() - W * 0.5) / W), cleaned((p.center().y() - H * 0.5) / H));
}

double CanvasGestures::snapped(double offset)
{
    return std::abs(offset) < snapTolerance ? 0.0 : offset;
}

double CanvasGestures::layerPosition(double start, double delta)
{
    const double d = (start - 0.5) + delta;
    const double moved = std::abs(d) < snapTolerance ? 0.5 : std::max(d + 0.5, minLayer);
    return std::min(moved, maxLayer);
}

CanvasGestures::Step CanvasGestures::photoDrag(const PhotoItem& current, QSizeF canvas, QPointF translation)
{
    Step step;
    const FrameSettings& settings = current.settings;
    if (!dragStart_) {
        step.checkpoint = true;
        // Measured from what is drawn, so a stored offset beyond the free
        // room does not swallow the first part of the movement.
        const QPointF start = effectiveOffset(current, settings, canvas);
        dragStart_ = settings;
        dragStart_->x = start.x();
        dragStart_->y = start.y();
        snapX_ = start.x() == 0;
        snapY_ = start.y() == 0;
    }
    FrameSettings candidate = settings;
    candidate.x = snapped(dragStart_->x + translation.x() / canvas.width());
    candidate.y = snapped(dragStart_->y + translation.y() / canvas.height());
    const QPointF drawn = effectiveOffset(current, candidate, canvas);
    feedbackAtCenter(drawn.x() == 0, drawn.y() == 0);

    // A locked axis and the cinema band's slice keep the user's value: the
    // drag cannot move them, so it must not erase them either.
    candidate.x = settings.lockX ? settings.x : drawn.x();
    candidate.y = settings.lockY || settings.style == FrameStyle::cinema ? settings.y : drawn.y();
    step.settings = candidate;
    dragging_ = true;
    return step;
}

void CanvasGestures::endPhotoDrag()
{
    dragStart_.reset();
    dragging_ = false;
}

CanvasGestures::Step CanvasGestures::pinch(const FrameSettings& current, double magnification)
{
    Step step;
    if (!pinchStart_) {
        if (std::abs(magnification - 1) < pinchStartDelta)
            return step; // not a pinch yet
        step.checkpoint = true;
        pinchStart_ = current.scale;
    }
    FrameSettings next = current;
    next.scale = std::min(std::max(*pinchStart_ * magnification, minScale), maxScale);
    step.settings = next;
    return step;
}

void CanvasGestures::endPinch()
{
    pinchStart_.reset();
}

CanvasGestures::Step CanvasGestures::layerDrag(const FrameSettings& current, int index, const TextLayer& shown,
                                               QSizeF canvas, QPointF translation)
{
    Step step;
    if (index < 0 || index >= current.layers.size())
        return step; // the layer is gone: nothing to move, nothing to undo
    if (!textStart_) {
        step.checkpoint = true;
        textStart_ = shown;
        snapX_ = shown.x == 0.5;
        snapY_ = shown.y == 0.5;
    }
    FrameSettings next = current;
    TextLayer& layer = next.layers[index];
    layer.x = layerPosition(textStart_->x, translation.x() / canvas.width());
    layer.y = layerPosition(textStart_->y, translation.y() / canvas.height());
    feedbackAtCenter(layer.x == 0.5, layer.y == 0.5);
    step.settings = next;
    dragging_ = true;
    return step;
}

void CanvasGestures::endLayerDrag()
{
    textStart_.reset();
    dragging_ = false;
}

void CanvasGestures::feedbackAtCenter(bool x, bool y)
{
    if ((x && !snapX_) || (y && !snapY_))
        ++snapFeedback_;
    snapX_ = x;
    snapY_ = y;
}

void applyStep(EditorModel& model, const CanvasGestures::Step& step)
{
    if (step.checkpoint)
        model.checkpoint();
    if (step.settings)
        model.update(*step.settings);
}
