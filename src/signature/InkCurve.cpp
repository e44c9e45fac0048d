/*
 * Turns a stroke's sampled points into a smooth centripetal Catmull-Rom curve held as cubic Bézier
 * pieces, and walks those pieces. Knots::append gathers points with clamped forces, piece builds
 * one segment from up to four neighbouring knots, and pieces chains one segment per consecutive
 * pair. path, samples and bounds all take that piece list; appendSamples lets a caller extend a
 * sample list one piece at a time without repeating joint points.
 */
#include "signature/InkCurve.h"

#include <algorithm>
#include <cmath>

namespace InkCurve {

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// The Bézier control point leaving `p1` towards `p2` of a centripetal
// Catmull-Rom segment whose point before `p1` is `p0`.
QPointF control(QPointF p0, QPointF p1, QPointF p2)
{
    const double d1 = std::sqrt(distance(p0, p1)); // |p1 − p0| to the power 0.5
    const double d2 = std::sqrt(distance(p1, p2));
    // A knot lying on its neighbour gives no direction, so the control point falls onto p1 and
    // that end of the piece leaves straight; this also keeps the division below away from zero.
    if (d1 < 1e-6 || d2 < 1e-6)
        return p1;
    const double d1sq = d1 * d1, d2sq = d2 * d2;
    // The centripetal tangent divided by three. With d1 = d2 = d the numerator is d²(p2 − p0) +
    // 6d²·p1 over 6d², i.e. p1 + (p2 − p0)/6, the uniform Catmull-Rom control point.
    return (p2 * d1sq - p0 * d2sq + p1 * (2 * d1sq + 3 * d1 * d2 + d2sq)) / (3 * d1 * (d1 + d2));
}

QPointF bezier(const Piece& piece, double t)
{
    const double u = 1 - t;
    return piece.from * (u * u * u) + piece.control1 * (3 * u * u * t) + piece.control2 * (3 * u * t * t)
           + piece.to * (t * t * t);
}

// A uniform Catmull-Rom blend of the four forces around a piece: the width
// changes with a continuous slope across joints instead of in kinks.
double force(const Piece& piece, double t)
{
    const double f0 = piece.forceBefore, f1 = piece.forceFrom, f2 = piece.forceTo, f3 = piece.forceAfter;
    const double value = 0.5 * (2 * f1 + (-f0 + f2) * t + (2 * f0 - 5 * f1 + 4 * f2 - f3) * t * t
                                + (-f0 + 3 * f1 - 3 * f2 + f3) * t * t * t);
    // The cubic can overshoot its knots: forces 0, 1, 1, 0 give 0.5·(2 + 0.5 − 0.25) = 1.125 at t
    // = 0.5, clamped back to 1.
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

void Knots::append(QPointF point, double force)
{
    // Only the first of a run of coinciding points is kept, together with its force; the later
    // force is dropped.
    if (!points.isEmpty() && distance(points.last(), point) < 1e-9)
        return;
    points.append(point);
    forces.append(std::clamp(force, 0.0, 1.0));
}

Piece piece(const Knots& knots, qsizetype i)
{
    const QList<QPointF>& p = knots.points;
    const QList<double>& f = knots.forces;
    const qsizetype n = p.size();
    // Beyond the ends the line carries straight on.
    const QPointF p0 = i > 0 ? p[i - 1] : p[0] * 2 - p[1];
    const QPointF p3 = i + 2 < n ? p[i + 2] : p[n - 1] * 2 - p[n - 2];
    Piece piece;
    piece.from = p[i];
    piece.to = p[i + 1];
    piece.control1 = control(p0, p[i], p[i + 1]);
    // The same formula run from the far end gives the control point arriving at p[i + 1].
    piece.control2 = control(p3, p[i + 1], p[i]);
    piece.forceFrom = f[i];
    piece.forceTo = f[i + 1];
    // At the ends the end force is repeated, so the blend flattens there instead of extrapolating.
    piece.forceBefore = i > 0 ? f[i - 1] : f[i];
    piece.forceAfter = i + 2 < n ? f[i + 2] : f[i + 1];
    return piece;
}

QList<Piece> pieces(const Knots& knots)
{
    QList<Piece> result;
    const qsizetype n = knots.points.size();
    if (n < 2)
        return result;
    result.reserve(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i)
        result.append(piece(knots, i));
    return result;
}

QPainterPath path(const QList<Piece>& pieces)
{
    QPainterPath result;
    if (pieces.isEmpty())
        return result;
    result.moveTo(pieces.first().from);
    for (const Piece& piece : pieces)
        result.cubicTo(piece.control1, piece.control2, piece.to);
    return result;
}

QList<Sample> samples(const QList<Piece>& pieces, double spacing)
{
    QList<Sample> result;
    if (pieces.isEmpty())
        return result;
    // appendSamples emits only t > 0, so the start is added once here and each joint appears once.
    result.append({pieces.first().from, pieces.first().forceFrom});
    for (const Piece& piece : pieces)
        appendSamples(result, piece, spacing);
    return result;
}

void appendSamples(QList<Sample>& samples, const Piece& piece, double spacing)
{
    // The floor keeps the step count finite for a zero or negative spacing.
    spacing = std::max(spacing, 0.05);
    // The control polygon is never shorter than the curve, the chord never longer.
    const double polygon = distance(piece.from, piece.control1) + distance(piece.control1, piece.control2)
                           + distance(piece.control2, piece.to);
    // Averaging two bounds of the arc length; a straight piece with controls on its chord gives
    // the exact length. Length 10 at spacing 3 gives ceil(3.33) = 4 steps at t = 0.25, 0.5, 0.75,
    // 1.
    const double length = (polygon + distance(piece.from, piece.to)) / 2;
    // The cap bounds the work for a huge piece or a tiny spacing.
    const int steps = std::clamp(int(std::ceil(length / spacing)), 1, 4096);
    for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps;
        samples.append({bezier(piece, t), force(piece, t)});
    }
}

QRectF bounds(const QList<Piece>& pieces)
{
    if (pieces.isEmpty())
        return {};
    // A Bézier piece lies inside its control points' hull, so the box of all control points holds
    // the curve; each piece's start is the previous end, so only the first start is read.
    double left = pieces.first().from.x(), right = left, top = pieces.first().from.y(), bottom = top;
    for (const Piece& piece : pieces) {
        for (QPointF p : {piece.control1, piece.control2, piece.to}) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace InkCurve
