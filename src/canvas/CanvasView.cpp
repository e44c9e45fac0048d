/*
 * Shows the selected photo's composed frame and turns mouse, wheel and pinch input into settings
 * changes. shown() decides whether there is a canvas and where it sits; drawing, hit testing and
 * every gesture start from it. The composed frame, reduced preview and drop shadow are cached
 * until their inputs change. Gestures go through CanvasGestures and apply, which writes steps to
 * the model and updates the guides and haptic tick.
 */
#include "canvas/CanvasView.h"

#include "canvas/CanvasAccessibility.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "imaging/render/CompositionRenderer.h"
#include "imaging/render/ImageDrawing.h"
#include "imaging/render/SoftShadow.h"
#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "ui/controls/ProgressSpinner.h"
#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The canvas's drop shadow: black at 8 %, blurred 8 px, 2 px down.
constexpr double shadowBlur = 8;
constexpr double shadowDrop = 2;
constexpr double shadowAlpha = 0.08;
// Room around the canvas inside the shadow image, so the 8 px blur and 2 px drop are not cut off.
constexpr double shadowPad = 16;

// The still mark that stands for a photo that cannot be read.
constexpr double failureMarkSide = 40;

bool reduceMotion()
{
    return Accessibility::shared().reduceMotion();
}

} // namespace

CanvasView::CanvasView(EditorModel& model, std::function<void(const QString&)> onEditText, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onEditText_(std::move(onEditText))
    , spinner_(new ProgressSpinner(this))
{
    CanvasAccessibility::install();
    setObjectName(QStringLiteral("editor-canvas"));
    // A click on the picture takes the keyboard from a text field, so the
    // editor's undo keys act on the photo again.
    setFocusPolicy(Qt::ClickFocus);
    // Moves without a button pressed still arrive, so the hand cursor can follow the handles.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Model changes only ask for a refresh; the frame cache's key decides whether anything is
    // recomposed.
    const auto redraw = [this] { refreshContent(); };
    connect(&model_, &EditorModel::photosChanged, this, redraw);
    connect(&model_, &EditorModel::selectedChanged, this, [this] {
        // A gesture belongs to the photo it started on.
        endDrag();
        endZoom();
        refreshContent();
    });
    connect(&model_, &EditorModel::previewChanged, this, redraw);
    connect(&model_, &EditorModel::backgroundPreviewChanged, this, redraw);
    connect(&model_, &EditorModel::watermarkPreviewChanged, this, redraw);
    connect(&model_, &EditorModel::handwritingPreviewChanged, this, redraw);
    connect(&model_, &EditorModel::previewFailedChanged, this, redraw);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&guides_, &CanvasGuides::changed, this, qOverload<>(&QWidget::update));
    connect(&fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Drops the old frame once the cross-fade ends, so paintFrame stops drawing it.
    connect(&fade_, &QVariantAnimation::finished, this, [this] { fading_ = QImage(); });

    // A wheel zoom has no end event of its own; this timer ends it after wheelBurstMs without
    // wheel input.
    wheelEnd_.setSingleShot(true);
    wheelEnd_.setInterval(wheelBurstMs);
    connect(&wheelEnd_, &QTimer::timeout, this, [this] { endZoom(); });
    refreshContent();
}

CanvasView::~CanvasView() = default;

QString CanvasView::photoLabel()
{
    return AppLanguage::text("照片，拖动调整位置", "Photo, drag to position", "Photo, faites glisser pour la placer");
}

// Returns none while no photo is selected or its preview is not ready. Example: a widget 1001 wide
// with an 840-wide canvas puts the corner at round(80.5) = 81.
std::optional<CanvasView::Shown> CanvasView::shown() const
{
    std::optional<PhotoItem> item = model_.current();
    if (!item || model_.preview().isNull())
        return std::nullopt;
    const QSizeF size = CanvasLayout::fittedSize(QSizeF(width(), height()), item->settings.ratio(item->size()));
    // Whole pixels for the corner, so the drawn frame lands on the pixel grid.
    const QPointF origin(std::round((width() - size.width()) / 2), std::round((height() - size.height()) / 2));
    return Shown{std::move(*item), size, origin};
}

bool CanvasView::showsCanvas() const
{
    return shown().has_value();
}

bool CanvasView::showsReadFailure() const
{
    // A failed read and a preview still loading both have a null preview; only the failure sets
    // previewFailed.
    return model_.current() && model_.preview().isNull() && model_.previewFailed();
}

QRectF CanvasView::canvasRect() const
{
    const std::optional<Shown> s = shown();
    return s ? QRectF(s->origin, s->size) : QRectF();
}

QList<CanvasLayout::Handle> CanvasView::handles() const
{
    const std::optional<Shown> s = shown();
    return s ? CanvasLayout::handles(s->item, s->size) : QList<CanvasLayout::Handle>();
}

QString CanvasView::handleLabel(const CanvasLayout::Handle& handle) const
{
    if (handle.isPhoto())
        return photoLabel();
    const std::optional<PhotoItem> item = model_.current();
    // A handle whose layer no longer exists gets an empty label.
    if (!item || handle.layer >= item->settings.layers.size())
        return QString();
    return item->settings.layers.at(handle.layer).text;
}

int CanvasView::handleAt(const Shown& s, QPointF widgetPos) const
{
    // Handles are rebuilt from the item being drawn, so a hit always matches the settings on
    // screen.
    const QList<CanvasLayout::Handle> all = CanvasLayout::handles(s.item, s.size);
    const int at = CanvasLayout::handleAt(all, widgetPos - s.origin);
    return at < 0 ? -2 : all.at(at).layer; // -2: nothing, -1: the photo
}

void CanvasView::refreshContent()
{
    const bool showing = showsCanvas();
    // A load that failed brings nothing more: no waiting is shown for it.
    spinner_->setVisible(!showing && !showsReadFailure());
    if (!showing) {
        // Nothing to hold on to: a gesture cannot outlive its photo.
        press_.reset();
        endZoom();
        frameKey_.reset();
    }
    update();
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The spinner covers the whole widget and stays centred on resize.
    spinner_->setGeometry(rect());
}

// ---- drawing ----

void CanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::canvas));
    const std::optional<Shown> s = shown();
    if (s)
        paintFrame(painter, *s);
    else if (showsReadFailure())
        paintReadFailure(painter);
}

void CanvasView::paintReadFailure(QPainter& painter)
{
    const QPointF centre = QRectF(rect()).center();
    const QRectF mark(centre.x() - failureMarkSide / 2, centre.y() - failureMarkSide / 2, failureMarkSide,
                      failureMarkSide);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, QStringLiteral("exclamationmark.triangle"), mark, Theme::color(Theme::inkSecondary));
}

void CanvasView::paintFrame(QPainter& painter, const Shown& s)
{
    const qreal dpr = devicePixelRatioF();
    const QRectF area(s.origin, s.size);
    // The shadow is drawn first and placed back by its padding, so the canvas covers its middle.
    painter.drawImage(s.origin - QPointF(shadowPad, shadowPad), shadowFor(s.size, dpr));

    const QImage& frame = frameFor(s, dpr);
    // Remembered so a later cross-fade can draw the old frame where it stood.
    frameRect_ = area;
    // During a cross-fade the old frame is drawn at opacity fade and the new one at 1 − fade; at
    // fade 0.3 that is 0.3 old and 0.7 new.
    const double fade = fading_.isNull() ? 0.0 : fade_.currentValue().toDouble();
    painter.save();
    if (fade > 0) {
        painter.setOpacity(fade);
        painter.drawImage(fadingRect_.topLeft(), fading_);
        painter.setOpacity(1 - fade);
    }
    painter.drawImage(s.origin, frame);
    painter.restore();

    painter.save();
    painter.translate(s.origin);
    // Clipped so the guides never reach past the canvas edges.
    painter.setClipRect(QRectF(QPointF(0, 0), s.size));
    guides_.paint(painter, s.size);
    painter.restore();
}

const QImage& CanvasView::frameFor(const Shown& s, qreal dpr)
{
    // The key holds the item id, its size, settings, canvas size, pixel ratio and the cache keys
    // of the four preview images. Any difference recomposes the frame.
    const FrameKey key{s.item.id,
                       s.item.width,
                       s.item.height,
                       s.item.settings,
                       s.size,
                       dpr,
                       {model_.preview().cacheKey(), model_.backgroundPreview().cacheKey(),
                        model_.watermarkPreview().cacheKey(), model_.handwritingPreview().cacheKey()}};
    if (frameKey_ && *frameKey_ == key)
        return frame_;

    // A new template replaces the picture with a cross-fade; any other change
    // redraws it in place.
    if (frameKey_ && frameKey_->settings.templateID != key.settings.templateID && !frame_.isNull()) {
        const Motion motion = reduceMotion() ? Motion::none() : Motion::easeInOut(crossFadeSeconds);
        if (!motion.isInstant()) {
            // The swap leaves frame_ holding fading_'s previous image; it is reallocated below if
            // its size differs.
            std::swap(fading_, frame_);
            fadingRect_ = frameRect_;
            motion.run(fade_, 1.0, 0.0);
        }
    }
    // Device pixels are rounded up: 840.5 logical at pixel ratio 2 gives 1681.
    const QSize pixels(int(std::ceil(s.size.width() * dpr)), int(std::ceil(s.size.height() * dpr)));
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(dpr);
    // Cleared because the image is reused from the previous draw.
    frame_.fill(Qt::transparent);
    {
        QPainter painter(&frame_);
        CompositionRenderer::draw(painter, s.item, s.item.settings, s.size, photoFor(s, dpr),
                                  model_.backgroundPreview(), model_.watermarkPreview(), model_.handwritingPreview());
    }
    frameKey_ = key;
    return frame_;
}

const QImage& CanvasView::photoFor(const Shown& s, qreal dpr)
{
    const QImage& preview = model_.preview();
    // Every style draws the photo covering its rectangle, aspect kept.
    const QRectF place = CompositionRenderer::photoRect(s.item, s.item.settings, s.size);
    // Fills the photo rectangle with the aspect ratio kept, so the drawn size can exceed the
    // rectangle on one axis.
    const QSizeF drawn = ImageDrawing::aspectFill(preview.size(), place).size() * dpr;
    const QSize wanted(int(std::ceil(drawn.width())), int(std::ceil(drawn.height())));
    // Near its drawn size the preview is drawn as it is (bilinear stays clean).
    if (wanted.isEmpty() || preview.width() < 2 * wanted.width() || preview.height() < 2 * wanted.height())
        return preview;
    // The reduction is cached by preview identity and target size, and redone only when either
    // changes.
    if (reducedFrom_ != preview.cacheKey() || reduced_.size() != wanted) {
        reduced_ = preview.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        reducedFrom_ = preview.cacheKey();
    }
    return reduced_;
}

const QImage& CanvasView::shadowFor(QSizeF size, qreal dpr)
{
    // Rebuilt only when the canvas size or pixel ratio changes.
    if (size == shadowSize_ && dpr == shadowDpr_)
        return shadow_;
    const QRectF canvas(shadowPad, shadowPad, size.width(), size.height());
    const QSizeF padded = size + QSizeF(2 * shadowPad, 2 * shadowPad);
    shadow_ = QImage((padded * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow_.setDevicePixelRatio(dpr);
    shadow_.fill(Qt::transparent);
    QPainter painter(&shadow_);
    // The offset and blur are passed multiplied by the pixel ratio.
    SoftShadow::paint(painter, canvas, QPointF(0, shadowDrop * dpr), shadowBlur * dpr,
                      QColor::fromRgbF(0, 0, 0, shadowAlpha),
                      [&](QPainter& layer) { layer.fillRect(canvas, Qt::black); });
    // Only the part outside the canvas can show; a frame with transparent
    // parts must not be darkened from below.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(canvas, Qt::transparent);
    shadowSize_ = size;
    shadowDpr_ = dpr;
    return shadow_;
}

// ---- gestures ----

void CanvasView::apply(const CanvasGestures::Step& step)
{
    applyStep(model_, step);
    // One tick whenever the snap counter has moved since the last step.
    if (gestures_.snapFeedback() != feedbackPlayed_) {
        feedbackPlayed_ = gestures_.snapFeedback();
        Haptics::selection();
    }
    // After every step, the guides follow the gesture's snap and drag state.
    guides_.setSnapped(gestures_.snapX(), gestures_.snapY());
    guides_.setDragging(gestures_.dragging());
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    const std::optional<Shown> s = shown();
    // A second press while one is held falls through to the base class.
    if (event->button() != Qt::LeftButton || !s || press_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int layer = handleAt(*s, event->position());
    if (layer < -1) {
        // Ignored, so a press outside every handle passes on to the parent.
        event->ignore();
        return;
    }
    press_ = Press{layer, event->position(), false};
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!press_) {
        updateCursor(event->position());
        return;
    }
    const std::optional<Shown> s = shown();
    if (!s)
        return;
    const QPointF translation = event->position() - press_->at;
    // A press becomes a drag only after 2 pixels of movement, so a plain click changes nothing and
    // records no undo checkpoint.
    if (!press_->started && !CanvasGestures::dragBegins(translation))
        return;
    press_->started = true;
    if (press_->layer < 0) {
        apply(gestures_.photoDrag(s->item, s->size, translation));
    } else if (press_->layer < s->item.settings.layers.size()) {
        const FrameSettings& settings = s->item.settings;
        // The layer as drawn now goes in as shown; layerDrag keeps only the first one it receives,
        // as its start.
        apply(gestures_.layerDrag(settings, press_->layer, settings.layers.at(press_->layer), s->size, translation));
    }
    event->accept();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !press_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    endDrag();
    updateCursor(event->position());
    event->accept();
}

void CanvasView::endDrag()
{
    if (!press_)
        return;
    // Only a drag that started has touched the gestures, so only then is it ended there.
    if (press_->started) {
        if (press_->layer < 0)
            gestures_.endPhotoDrag();
        else
            gestures_.endLayerDrag();
    }
    press_.reset();
    // With the drag over, the guides begin their delayed hide.
    guides_.setDragging(gestures_.dragging());
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const std::optional<Shown> s = shown();
    if (event->button() != Qt::LeftButton || !s) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int layer = handleAt(*s, event->position());
    // Double-clicking a layer asks for its text to be edited, by layer id. The photo or empty
    // space leads to no call.
    if (layer >= 0 && onEditText_)
        onEditText_(s->item.settings.layers.at(layer).id);
    event->accept();
}

void CanvasView::updateCursor(QPointF widgetPos)
{
    const std::optional<Shown> s = shown();
    // Any handle, the photo's included, shows the open hand.
    if (s && handleAt(*s, widgetPos) >= -1)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

bool CanvasView::beginZoom(QPointF widgetPos)
{
    if (zoom_)
        return true;
    const std::optional<Shown> s = shown();
    // The zoom belongs to the photo: it starts only with the pointer on it.
    if (!s || handleAt(*s, widgetPos) != -1)
        return false;
    // The magnification counts from 1 for each new gesture.
    zoom_ = 1.0;
    return true;
}

void CanvasView::zoomTo(double magnification)
{
    const std::optional<PhotoItem> item = model_.current();
    // Rejects zero, negative, NaN and infinite magnifications, and any call while no zoom runs.
    if (!zoom_ || !item || !(magnification > 0) || !std::isfinite(magnification))
        return;
    zoom_ = magnification;
    apply(gestures_.pinch(item->settings, magnification));
    // Past either end of the scale range the magnification stops growing, so
    // turning back takes effect at once.
    if (const std::optional<double> start = gestures_.pinchStart(); start && *start > 0)
        zoom_ = std::clamp(*zoom_, CanvasGestures::minScale / *start, CanvasGestures::maxScale / *start);
}

void CanvasView::endZoom()
{
    wheelEnd_.stop();
    zoom_.reset();
    gestures_.endPinch();
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    // One standard notch is 120 in angle delta; finer wheels give fractions.
    const double notches = event->angleDelta().y() / 120.0;
    if (!(event->modifiers() & Qt::ControlModifier) || notches == 0 || !beginZoom(event->position())) {
        event->ignore();
        return;
    }
    // One burst of wheel events is one gesture: it ends after a pause.
    wheelEnd_.start();
    // Each notch multiplies the running magnification: two notches multiply it by wheelNotchZoom
    // squared.
    zoomTo(*zoom_ * std::pow(wheelNotchZoom, notches));
    event->accept();
}

bool CanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            // A new native gesture first ends any zoom still running, such as a wheel burst.
            endZoom();
            return true;
        case Qt::ZoomNativeGesture:
            // Each native zoom value is an increment on the running magnification: 0.05 applied to
            // 1.2 gives 1.26.
            if (beginZoom(gesture->position()))
                zoomTo(*zoom_ * (1 + gesture->value()));
            return true;
        case Qt::EndNativeGesture:
            endZoom();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // If the pinch starts off the photo, beginZoom fails and zoomTo does nothing for the
            // rest of it.
            if (pinch->state() == Qt::GestureStarted)
                beginZoom(mapFromGlobal(pinch->centerPoint()));
            if (pinch->state() == Qt::GestureStarted || pinch->state() == Qt::GestureUpdated)
                zoomTo(pinch->totalScaleFactor());
            else
                endZoom();
            // Accepted, so the pinch is not passed on to a parent widget.
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}
