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

// The points a curve passes through, a repeated point (a pause, or two
// events at one spot) kept once: it adds nothing but would make the curve's
// tangents undefined.
struct Knots {
    QList<QPointF> points;
    QList<double> forces; // each within 0...1
    void append(QPointF point, double force);
};

// Piece `i` of the curve through `knots`, from knot i to knot i + 1. It
// depends on knots i − 1 to i + 2 only: a knot added at the end bends the
// last piece again and leaves the others as they were.
Piece piece(const Knots& knots, qsizetype i);

// The pieces through `knots`, one per pair of consecutive knots. Empty for
// fewer than two knots.
QList<Piece> pieces(const Knots& knots);

// The whole curve as one path.
QPainterPath path(const QList<Piece>& pieces);

// Points along the curve no farther than `spacing` apart, the force
// interpolated smoothly between the sampled ones; the first and last are the
// curve's ends.
QList<Sample> samples(const QList<Piece>& pieces, double spacing);
// The samples of one piece after its start, as `samples` has them.
void appendSamples(QList<Sample>& samples, const Piece& piece, double spacing);

// A rectangle holding the curve (its pieces' control polygons).
QRectF bounds(const QList<Piece>& pieces);

} // namespace InkCurve
