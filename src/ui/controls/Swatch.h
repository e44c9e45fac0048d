#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A round colour swatch. Its outline is the secondary ink, which stands out
// from the canvas and the surface in both appearances, so a swatch of the
// background's own colour (white on white, near-black on dark) still shows.
namespace Swatch {

// The outline of a swatch or colour well that is not chosen.
QColor outline();

// `colour` filling `circle`, outlined inside its edge: 2 px of the accent
// when `chosen`, else 1 px of the outline.
void paint(QPainter& painter, const QRectF& circle, const QColor& colour, bool chosen = false);

} // namespace Swatch
