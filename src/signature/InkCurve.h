#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// The smooth line through a stroke's sampled points: a centripetal
// Catmull-Rom curve (it passes through every point, never loops or overshoots
// at sharp turns the way a uniform one does), expressed as cubic Bézier
// pieces so it can be stroked as a path or walked for a varying width.
namespace InkCurve {

struct Piece {
    QPointF from, control1, control2, to;
    double forceFrom = 1, forceTo = 1;
    // Forces of the neighbouring points, so the width flows across joints.
    double forceBefore = 1, forceAfter = 1;
};

struct Sample {
    QPointF position;
    double force = 1;
};

// The pieces through `points` (with their forces), one per pair of
// consecutive points that differ. Empty for fewer than two distinct points.
QList<Piece> pieces(const QList<QPointF>& points, const QList<double>& forces);

// The whole curve as one path.
QPainterPath path(const QList<Piece>& pieces);

// Points along the curve no farther than `spacing` apart, the force
// interpolated smoothly between the sampled ones; the first and last are the
// curve's ends.
QList<Sample> samples(const QList<Piece>& pieces, double spacing);

// A rectangle holding the curve (its pieces' control polygons).
QRectF bounds(const QList<Piece>& pieces);

} // namespace InkCurve
