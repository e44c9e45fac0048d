#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRectF>

class QPainter;

// Fills, antialiased, the band between a rectangle and a closed polygon
// that lies inside it near its edges (a frame gate's wobbly outline).
//
// The raster engine's antialiased fill slows down sharply with the number of
// edge cells per scanline, so a long, nearly horizontal wobble costs
// milliseconds. The band is filled in pieces cut along device pixel
// boundaries instead: each piece is exact there, so the pieces join without
// seams and the result equals one fill of the whole band.
namespace RingFill {

// Fills `outer` less the inside of `inner`. `core` is a rectangle known to
// lie inside `inner`: only the space between it and `outer` is visited.
void fill(QPainter& painter, const QRectF& outer, const QPolygonF& inner, const QRectF& core, const QColor& color);

} // namespace RingFill
