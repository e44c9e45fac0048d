/*
 * Decides when keyboard focus is shown and strokes it as a rounded ring inset within a rect,
 * choosing the ring's inset from the colour it gets for what lies beneath.
 */
#include "ui/style/FocusRing.h"

#include "ui/style/Theme.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace FocusRing {

bool shown(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool shown(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& under)
{
    const QColor colour = Theme::focusRing(under);
    // A ring of another colour than the accent sits on an accent-like plate:
    // moved in by its width, so it does not merge with what lies outside.
    const double inset = colour == Theme::color(Theme::accent) ? width / 2 : width * 1.5;
    const QRectF path = rect.adjusted(inset, inset, -inset, -inset);
    // A rect no wider or taller than twice the inset leaves no path to stroke.
    if (path.width() <= 0 || path.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset so the ring follows the rounded edge, clamped at 0.
    const double r = std::max(0.0, radius - inset);
    painter.drawRoundedRect(path, r, r);
    painter.restore();
}

void paintOverContent(QPainter& painter, const QRectF& rect)
{
    const QColor canvas = Theme::color(Theme::canvas);
    paint(painter, rect, 0, canvas);
    painter.save();
    painter.setOpacity(1);
    painter.setPen(QPen(canvas, 1));
    painter.setBrush(Qt::NoBrush);
    // When the ring is the accent one it covers `width` pixels from the edge, so a 1-px line
    // centred at width + 0.5 sits just inside it without overlapping.
    painter.drawRect(rect.adjusted(width + 0.5, width + 0.5, -width - 0.5, -width - 0.5));
    painter.restore();
}

} // namespace FocusRing
