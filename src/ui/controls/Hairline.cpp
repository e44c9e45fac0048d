/*
 * Paints a thin rule in the theme's hairline colour across a widget fixed to 1 px in one
 * direction, and repaints when the theme changes.
 */
#include "ui/controls/Hairline.h"

#include "ui/style/Theme.h"

#include <QPainter>

#include <algorithm>

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At ratio 2 this is 0.5 logical px, one device pixel; at 1 it is 1 px; at 3 it stays 0.5.
    const double thickness = std::max(0.5, 1.0 / devicePixelRatioF());
    const QRectF line = orientation_ == Qt::Horizontal ? QRectF(0, 0, width(), thickness)
                                                        : QRectF(0, 0, thickness, height());
    painter.fillRect(line, Theme::color(Theme::hairline));
}
