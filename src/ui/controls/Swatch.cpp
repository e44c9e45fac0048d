/*
 * Paints a filled circle and then an outline stroked inside its edge, inside save/restore so the
 * caller's painter state survives.
 */
#include "ui/controls/Swatch.h"

#include "ui/style/Theme.h"

#include <QPainter>

namespace Swatch {

QColor outline()
{
    return Theme::color(Theme::inkSecondary);
}

void paint(QPainter& painter, const QRectF& circle, const QColor& colour, bool chosen)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(circle);
    const double width = chosen ? 2 : 1;
    painter.setPen(QPen(chosen ? Theme::color(Theme::accent) : outline(), width));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the stroke within the circle. For example, a 2 px pen
    // on a 32 px circle is stroked along a 30 px path.
    painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    painter.restore();
}

} // namespace Swatch
