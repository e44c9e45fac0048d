/*
 * Turns a stroke into one filled outline by walking samples of its smoothed curve in order. Each
 * sample's force sets a radius, and each settled sample hands the Sink a left and right point at
 * that radius across the path. PathSink collects those points into two polylines and joins them
 * into closed band polygons inside a single winding-filled path. At a sharp turn the current band
 * is closed and a polygon disc caps the corner; discs also cap the start and, through finish, the
 * end. paint runs the whole walk over the stroke's knots and fills the result, or draws a dot when
 * finish reports fewer than two distinct samples.
 */
#include "signature/FountainOutline.h"

#include "signature/InkDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A vector shorter than 1e-12 gives (0, 0) rather than dividing by a near-zero length.
QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 1e-12 ? v / length : QPointF();
}

// A quarter turn of the vector, for example (1, 0) becomes (0, 1).
QPointF leftNormal(QPointF direction)
{
    return {-direction.y(), direction.x()};
}

// `polygon` turned the same way as every other piece, so that overlapping
// pieces add up and never cancel out.
QPolygonF clockwise(QPolygonF polygon)
{
    // Shoelace sum, twice the signed area; for the square (0,0), (1,0), (1,1), (0,1) it is +2, so
    // that square is reversed and every returned polygon has a sum of zero or less.
    double area = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area > 0)
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// A disc as a polygon fine enough that its edge strays less than a tenth of
// a device pixel from the circle.
QPolygonF disc(QPointF centre, double radius, double scale)
{
    // A chord of an n-gon strays about r·π²/(2n²) from the circle, so n = π·√(r/0.1) in device
    // pixels keeps that to 0.05; for radius 3 at scale 2 the sum is ceil(π·√60) = 25 sides, always
    // clamped to 8–128.
    const int sides = std::clamp(int(std::ceil(M_PI * std::sqrt(radius * scale / 0.1))), 8, 128);
    QPolygonF disc;
    disc.reserve(sides);
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides;
        disc << centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    }
    return clockwise(disc);
}

void addClosed(QPainterPath& path, const QPolygonF& polygon)
{
    path.addPolygon(polygon);
    // Each polygon is closed as its own subpath, so consecutive bands and discs are never joined
    // by a connecting edge.
    path.closeSubpath();
}

} // namespace

FountainOutline::PathSink::PathSink()
{
    // Under the winding rule, overlapping subpaths of the same orientation fill as a union; Qt's
    // default odd-even rule would punch holes where a disc overlaps a band.
    path_.setFillRule(Qt::WindingFill);
}

void FountainOutline::PathSink::disc(const QPolygonF& polygon)
{
    addClosed(path_, polygon);
}

void FountainOutline::PathSink::edge(QPointF left, QPointF right)
{
    // Left and right grow in step, one point each per call, until closeBand joins them.
    left_.append(left);
    right_.append(right);
}

void FountainOutline::PathSink::closeBand()
{
    QPolygonF band = left_;
    // The band runs forward down the left side and back up the right; left L0 L1 L2 with right R0
    // R1 R2 becomes L0 L1 L2 R2 R1 R0.
    std::reverse(right_.begin(), right_.end());
    band += right_;
    addClosed(path_, band);
    // Emptied so the next edge call starts a fresh band.
    left_.clear();
    right_.clear();
}

FountainOutline::FountainOutline(double penWidth, double scale)
    : width_(penWidth), scale_(scale)
{
}

void FountainOutline::addPiece(const InkCurve::Piece& piece, bool first, Sink& sink)
{
    QList<InkCurve::Sample> samples;
    // Only the first piece adds its starting point here; a point that repeats would be dropped by
    // add as a zero-length step.
    if (first)
        samples.append({piece.from, piece.forceFrom});
    // 1.5 / scale_ is a spacing of 1.5 device pixels expressed in reference units.
    InkCurve::appendSamples(samples, piece, 1.5 / scale_);
    for (const InkCurve::Sample& sample : samples)
        add(sample, sink);
}

double FountainOutline::radiusAt(double force) const
{
    // Force is clamped to 0–1, giving a radius from 0.175 to 0.6 of the pen width; width 6 gives
    // 1.05 at force 0, 2.325 at 0.5 and 3.6 at 1.
    return width_ * (0.35 + 0.85 * std::clamp(force, 0.0, 1.0)) / 2;
}

// A turn is sharp when the band's inner edge would move backwards there.
bool FountainOutline::sharp(QPointF direction, double length) const
{
    const QPointF a = direction_, b = direction;
    // Signed angle from the previous direction to the new one, from atan2 of their cross and dot
    // products.
    const double angle = std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
    // How far the inner offset point moves along the path at this turn; the half angle is capped
    // at 1.5 so tan stays finite near a full reversal.
    const double shift = 2 * radius_ * std::tan(std::min(std::abs(angle) / 2, 1.5));
    // Sharp above 0.25 rad, or when the shift exceeds half the shorter neighbouring segment; at
    // radius 3 and angle 0.2 the shift is 6·tan 0.1 ≈ 0.60, which is sharp when either segment is
    // shorter than about 1.2.
    return std::abs(angle) > 0.25 || shift > 0.5 * std::min(length_, length);
}

void FountainOutline::add(const InkCurve::Sample& sample, Sink& sink)
{
    const QPointF position = sample.position;
    const double radius = radiusAt(sample.force);
    // With no direction yet, the first sample is only remembered.
    if (count_ == 0) {
        point_ = position;
        radius_ = radius;
        count_ = 1;
        return;
    }
    const QPointF delta = position - point_;
    const double length = std::hypot(delta.x(), delta.y());
    // point_ stays put, so the next sample is measured from the last kept one.
    if (length < 1e-9)
        return;
    const QPointF direction = delta / length;
    // Edges are placed at point_, the previous sample, whose direction is only known now that the
    // next sample has arrived.
    auto edge = [&](QPointF normal) { sink.edge(point_ + normal * radius_, point_ - normal * radius_); };
    if (count_ == 1) {
        // Second distinct sample: cap the start with a disc and open the band across the first
        // segment; count_ stops at 2 from here.
        sink.disc(disc(point_, radius_, scale_));
        edge(leftNormal(direction));
        count_ = 2;
    } else if (sharp(direction, length)) {
        // Close the band across the incoming direction, cap the corner with a disc, then open a
        // new band across the outgoing direction.
        edge(leftNormal(direction_));
        sink.closeBand();
        sink.disc(disc(point_, radius_, scale_));
        edge(leftNormal(direction));
    } else {
        // A smooth joint sits across the average of the two normals.
        edge(unit(leftNormal(direction_) + leftNormal(direction)));
    }
    point_ = position;
    radius_ = radius;
    direction_ = direction;
    // Kept for the next sharp test, which compares the shorter of the two segments.
    length_ = length;
}

bool FountainOutline::finish(Sink& sink) const
{
    // Zero or one distinct sample: the sink receives nothing.
    if (count_ < 2)
        return false;
    const QPointF normal = leftNormal(direction_);
    // The end edge lies across the final segment, before the band is closed and the end capped.
    sink.edge(point_ + normal * radius_, point_ - normal * radius_);
    sink.closeBand();
    sink.disc(disc(point_, radius_, scale_));
    return true;
}

double FountainOutline::deviceScale(const QPainter& painter)
{
    // √|det| is the geometric mean of the two axis scales, so a uniform 2× transform (det 4) gives
    // 2; the 1e-6 floor keeps 1.5 / scale_ and the disc side count finite under a degenerate
    // transform.
    return std::max(std::sqrt(std::abs(painter.deviceTransform().determinant())), 1e-6);
}

void FountainOutline::paint(QPainter& painter, const InkStroke& stroke)
{
    FountainOutline outline(stroke.width, deviceScale(painter));
    PathSink sink;
    const InkCurve::Knots knots = stroke.knots();
    // Each piece spans knots i and i + 1, so a stroke with a single knot adds no piece and falls
    // through to the dot.
    for (qsizetype i = 0; i + 1 < knots.points.size(); ++i)
        outline.addPiece(InkCurve::piece(knots, i), i == 0, sink);
    if (outline.finish(sink)) {
        fill(painter, sink.path(), stroke.color);
    } else {
        // A tap, or a press that never moved, leaves a dot.
        const double r = outline.radiusAt(stroke.points.first().force);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stroke.color);
        painter.drawEllipse(stroke.points.first().position, r, r);
    }
}

void FountainOutline::fill(QPainter& painter, const QPainterPath& outline, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(outline);
}
