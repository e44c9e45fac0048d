/*
 * Links the drawing surface to the user's tool choices and debounces the finish preview. Each
 * setter stores its value and emits a change signal only when the value differs; applyTool pushes
 * pen, colour, width and Draw or Move into the canvas and refreshes the preview at once. Each
 * drawing change restarts a single-shot timer, so a burst of strokes yields one preview render
 * once they stop. rendered and renderedAsync produce the final overlay through the same renderer,
 * the second on a worker thread.
 */
#include "signature/HandwritingController.h"

#include "signature/InkFinishRenderer.h"

#include <QtConcurrent/QtConcurrentRun>

HandwritingController::HandwritingController(const QImage& background, double focusY, QObject* parent)
    : QObject(parent), workspace_(new ReferenceCanvasView(background, focusY))
{
    // Single-shot and precise: each restart replaces the pending shot, so only the last change
    // within the delay triggers renderPreview.
    effectTimer_.setSingleShot(true);
    effectTimer_.setTimerType(Qt::PreciseTimer);
    connect(&effectTimer_, &QTimer::timeout, this, &HandwritingController::renderPreview);
    connect(workspace_->canvas(), &InkCanvas::drawingChanged, this, [this] { refreshEffect(false); });
    // Run once here so the canvas starts with the default fountain pen and drawing enabled.
    applyTool();
}

HandwritingController::~HandwritingController()
{
    // The surface is normally owned by the studio's layout; one never placed
    // goes with the controller.
    if (!workspace_->parent())
        delete workspace_;
}

void HandwritingController::setPen(const QString& pen)
{
    if (pen == pen_)
        return;
    pen_ = pen;
    emit penChanged();
}

void HandwritingController::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    emit colorChanged();
}

void HandwritingController::setWidth(double width)
{
    // Exact comparison; the slider always sends multiples of a tenth.
    if (width == width_)
        return;
    width_ = width;
    emit widthChanged();
}

void HandwritingController::setMoving(bool moving)
{
    if (moving == moving_)
        return;
    moving_ = moving;
    emit movingChanged();
}

void HandwritingController::setFinish(HandwritingFinish finish)
{
    if (finish == finish_)
        return;
    finish_ = finish;
    emit finishChanged();
}

InkTool HandwritingController::toolFor(const QString& pen, const QColor& color, double width)
{
    InkTool tool;
    tool.color = color;
    tool.width = width;
    if (pen == QLatin1String("eraser"))
        tool.eraser = true;
    else if (pen == QLatin1String("signature"))
        tool.pen = InkPen::monoline;
    else if (pen == QLatin1String("pencil"))
        tool.pen = InkPen::pencil;
    else if (pen == QLatin1String("marker"))
        tool.pen = InkPen::marker;
    else
        tool.pen = InkPen::fountain;
    return tool;
}

void HandwritingController::applyTool()
{
    InkCanvas* canvas = workspace_->canvas();
    canvas->setTool(toolFor(pen_, color_, width_));
    // Move mode turns drawing off so drags pan instead of inking.
    canvas->setDrawingEnabled(!moving_);
    refreshEffect(true);
}

void HandwritingController::refreshEffect(bool immediate)
{
    // Stopping first cancels any preview still pending from an earlier change.
    effectTimer_.stop();
    if (finish_ == HandwritingFinish::color) {
        // A plain colour finish shows no effect image, so the overlay is cleared and no timer
        // starts.
        workspace_->setEffectImage({});
        return;
    }
    // Even a 0 ms shot runs later from the event loop, after the current call returns.
    effectTimer_.start(immediate ? 0 : previewDelayMs);
}

void HandwritingController::renderPreview()
{
    // Counted on every render so tests can check that a burst of changes gives a single preview.
    ++previewRenders_;
    workspace_->setEffectImage(InkFinishRenderer::effectImage(workspace_->canvas()->drawing(), finish_, color_,
                                                              workspace_->referenceSize(), 0.5));
}

QImage HandwritingController::rendered() const
{
    return InkFinishRenderer::rendered(workspace_->canvas()->drawing(), finish_, color_,
                                       workspace_->referenceSize());
}

QFuture<QImage> HandwritingController::renderedAsync() const
{
    // Everything is captured by value at call time, so the worker never touches the controller or
    // the live canvas while drawing continues.
    return QtConcurrent::run([drawing = workspace_->canvas()->drawing(), finish = finish_, color = color_,
                              size = workspace_->referenceSize()] {
        return InkFinishRenderer::rendered(drawing, finish, color, size);
    });
}
