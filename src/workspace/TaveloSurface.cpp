/*
 * Paints a surface-coloured widget, either a full rectangle or a capsule with half-circle ends,
 * and repaints after each theme switch because the fill is read from Theme at paint time.
 */
#include "workspace/TaveloSurface.h"

#include "workspace/Theme.h"

#include <QPainter>
#include <QPainterPath>

TaveloSurface::TaveloSurface(QWidget* parent, Shape shape)
    : QWidget(parent)
    , shape_(shape)
{
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TaveloSurface::setShape(Shape shape)
{
    shape_ = shape;
    update();
}

void TaveloSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor fill = Theme::color(Theme::surface);
    if (shape_ == Shape::rectangle) {
        painter.fillRect(rect(), fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Half the height as radius makes the short ends half circles: a 40 px tall notice gets 20 px
    // corners.
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fill);
}
