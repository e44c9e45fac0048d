#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

// Soft shadows and glows: what a drawing covers, tinted, blurred with the
// program's Gaussian and composited under it. Offsets and blur are in device
// pixels, so callers size them from their own units (canvas pixels, film
// millimetres) and every output size looks alike.
namespace SoftShadow {

// Paints the shadow of what `paint` draws (in the painter's current
// coordinates, within `bounds`): its coverage tinted with `color` (whose alpha
// applies), blurred by `blur` (a Gaussian of deviation blur / 2) and moved by
// `offset`. Only the shadow is painted; the caller draws the content after.
void paint(QPainter& painter, const QRectF& bounds, QPointF offset, double blur, const QColor& color,
           const std::function<void(QPainter&)>& content);

// Device pixels per unit of the painter's current coordinates.
double deviceScale(const QPainter& painter);

} // namespace SoftShadow
