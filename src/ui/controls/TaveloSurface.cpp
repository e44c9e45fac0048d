/*
 * Fills its frame with the Theme surface colour, either as a plain rectangle or as a capsule. The
 * static paint lets other views draw the same surface, and the widget repaints on theme changes.
 */
#include "ui/controls/TaveloSurface.h"

#include "ui/style/Theme.h"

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

void TaveloSurface::paint(QPainter& painter, const QRectF& bounds, Shape shape)
{
    const QColor fill = Theme::color(Theme::surface);
    if (shape == Shape::rectangle) {
        painter.fillRect(bounds, fill);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height as the radius gives round ends: a 200 by 40 frame gets 20-pixel semicircles.
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fill);
    painter.restore();
}

void TaveloSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), shape_);
}
