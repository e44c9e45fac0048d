/*
 * A widget that paints the reference image and stacks an InkCanvas, a preview layer and a
 * focus-ring layer over it, all sized to the view. The canvas owns the scroll. The view re-fits it
 * when its own size changes, keeps its insets in step with that size, and repaints itself and the
 * preview on every scroll the canvas reports. The children are created in order, so the preview
 * stacks above the canvas and the focus ring above both.
 */
#include "signature/ReferenceCanvasView.h"

#include "ui/style/FocusRing.h"

#include <QPainter>
#include <QResizeEvent>

// The preview layer: above the ink, never in the way of the pointer.
class ReferenceCanvasView::EffectLayer : public QWidget {
public:
    // Mouse events pass through to the canvas below, and with no system background the ink stays
    // visible; the layer stays hidden until an image is set.
    explicit EffectLayer(ReferenceCanvasView* view) : QWidget(view), view_(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const CanvasScroll& scroll = view_->canvas()->scroll();
        // The same rectangle the view paints the reference in, so the preview lies exactly over
        // it.
        painter.drawImage(QRectF(-scroll.offset, view_->referenceSize() * scroll.zoom), view_->effectImage());
    }

private:
    ReferenceCanvasView* view_;
};

// The drawing surface's keyboard focus ring: above the ink and the preview,
// along the view's edge, over the studio's canvas colour or the photo.
class ReferenceCanvasView::FocusLayer : public QWidget {
public:
    explicit FocusLayer(ReferenceCanvasView* view) : QWidget(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
        // The filter on the canvas lets this layer follow the canvas's focus changes.
        view->canvas()->installEventFilter(this);
    }

protected:
    // Asks the canvas itself, never the view: the canvas loses the focus
    // while the view is being destroyed, when it is no view any more.
    bool eventFilter(QObject* canvas, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            setVisible(FocusRing::shown(static_cast<const QWidget*>(canvas)));
        // Returning false lets the canvas still receive its focus events.
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FocusRing::paintOverContent(painter, QRectF(rect()));
    }
};

ReferenceCanvasView::ReferenceCanvasView(const QImage& background, double focusY, QWidget* parent)
    : QWidget(parent),
      referenceSize_(ReferenceCanvasGeometry::referenceSize(background.size())),
      focusY_(ReferenceCanvasGeometry::clampedFocus(focusY))
{
    // Scaled only when the size differs: images over the cap are shrunk, and because each side is
    // rounded on its own, the aspect ratio may shift slightly.
    if (!background.isNull())
        reference_ = background.size() == referenceSize_.toSize()
                         ? background
                         : background.scaled(referenceSize_.toSize(), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    canvas_ = new InkCanvas(referenceSize_, this);
    effectLayer_ = new EffectLayer(this);
    focusLayer_ = new FocusLayer(this);
    // Every scroll change from the canvas resyncs the insets and repaints the overlays.
    connect(canvas_, &InkCanvas::scrolled, this, &ReferenceCanvasView::syncOverlays);
}

void ReferenceCanvasView::setEffectImage(const QImage& image)
{
    effect_ = image;
    // A null image hides the preview.
    effectLayer_->setVisible(!image.isNull());
    effectLayer_->update();
}

bool ReferenceCanvasView::effectVisible() const
{
    // isHidden reports the layer's own flag, whether or not the view itself is on screen.
    return !effectLayer_->isHidden();
}

void ReferenceCanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPass();
}

void ReferenceCanvasView::layoutPass()
{
    const QSizeF bounds = size();
    // A view with no area is skipped, since fitted would keep the old scroll anyway.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    canvas_->setGeometry(rect());
    effectLayer_->setGeometry(rect());
    focusLayer_->setGeometry(rect());
    // Refits only when the size has changed since the last fit.
    if (fittedViewport_ != bounds) {
        const CanvasScroll next = ReferenceCanvasGeometry::fitted(canvas_->scroll(), fittedViewport_, bounds,
                                                                  referenceSize_, focusY_);
        fittedViewport_ = bounds;
        canvas_->setScroll(next);
    }
    syncOverlays();
}

void ReferenceCanvasView::syncOverlays()
{
    if (width() <= 0 || height() <= 0)
        return;
    CanvasScroll scroll = canvas_->scroll();
    const QMarginsF insets = ReferenceCanvasGeometry::centeringInsets(size(), referenceSize_, scroll.zoom);
    // Insets depend on the size and the zoom, so stale ones are replaced and the offset is clamped
    // again. The pass that comes back finds them equal and repaints.
    if (insets != scroll.insets) {
        scroll.insets = insets;
        scroll.offset = ReferenceCanvasGeometry::clampedOffset(scroll.offset, size(), referenceSize_, scroll.zoom,
                                                               insets);
        canvas_->setScroll(scroll); // comes back here through `scrolled`
        return;
    }
    update();
    effectLayer_->update();
}

void ReferenceCanvasView::paintEvent(QPaintEvent*)
{
    if (reference_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const CanvasScroll& scroll = canvas_->scroll();
    // The rectangle starts at −offset and is reference × zoom in size, matching the p × zoom −
    // offset mapping.
    painter.drawImage(QRectF(-scroll.offset, referenceSize_ * scroll.zoom), reference_);
}
