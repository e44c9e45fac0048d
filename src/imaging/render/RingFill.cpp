/*
 * Fills the band between an outer rectangle and an inner polygon by cutting the space outside a
 * known core rectangle into four bands along device pixel boundaries and filling each band in
 * pieces. fill maps the shapes to device space to find whole-pixel band edges, then maps each
 * piece's device rectangle back to painter coordinates as a window. fillPiece clips both shapes to
 * that window and fills their odd-even combination. clipped runs clipSide once per window edge.
 * When the device transform rotates, shears or cannot be inverted, the whole band is filled as one
 * piece instead.
 */
#include "imaging/render/RingFill.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Length in device pixels of the pieces of the horizontal bands; the
// vertical bands put few edge cells on a scanline and stay whole.
constexpr int pieceLength = 128;

// Sutherland-Hodgman against one side of an axis-aligned window.
template <typename Inside, typename Cross>
QPolygonF clipSide(const QPolygonF& polygon, Inside inside, Cross cross)
{
    // For each edge a→b the start point is kept if inside, and the crossing point is added when
    // the edge changes side; the index wraps so the last vertex joins the first. An empty polygon
    // yields an empty one. Example against x ≥ 0: edge (−1, 0)→(1, 0) adds only the crossing (0,
    // 0), and edge (1, 0)→(1, 2) adds (1, 0).
    QPolygonF out;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        const bool ia = inside(a);
        const bool ib = inside(b);
        if (ia)
            out.append(a);
        if (ia != ib)
            out.append(cross(a, b));
    }
    return out;
}

// The edges are cut in the order left, right, top, bottom, each pass taking the previous pass's
// output.
QPolygonF clipped(const QPolygonF& polygon, const QRectF& window)
{
    // Only called for an edge with its ends on opposite sides of the line, so the divisor is never
    // zero.
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    const double l = window.left(), r = window.right(), t = window.top(), b = window.bottom();
    QPolygonF p = polygon;
    p = clipSide(p, [&](QPointF q) { return q.x() >= l; }, [&](QPointF a, QPointF c) { return atX(a, c, l); });
    p = clipSide(p, [&](QPointF q) { return q.x() <= r; }, [&](QPointF a, QPointF c) { return atX(a, c, r); });
    p = clipSide(p, [&](QPointF q) { return q.y() >= t; }, [&](QPointF a, QPointF c) { return atY(a, c, t); });
    p = clipSide(p, [&](QPointF q) { return q.y() <= b; }, [&](QPointF a, QPointF c) { return atY(a, c, b); });
    return p;
}

// One piece: (outer xor inner) within `window`, which equals
// (outer within window) xor (inner within window).
void fillPiece(QPainter& painter, const QRectF& outer, const QPolygonF& inner, const QRectF& window, const QColor& color)
{
    // Nothing of the band lies in this window, so there is nothing to fill.
    const QRectF outerPart = outer.intersected(window);
    if (outerPart.isEmpty())
        return;
    QPainterPath piece;
    // Odd-even filling makes the inner polygon a hole in the rectangle, which gives the xor.
    piece.setFillRule(Qt::OddEvenFill);
    piece.addRect(outerPart);
    const QPolygonF innerPart = clipped(inner, window);
    // Fewer than three vertices means the inner polygon does not enter the window, so the whole
    // rectangle part is filled.
    if (innerPart.size() >= 3)
        piece.addPolygon(innerPart);
    painter.fillPath(piece, color);
}

} // namespace

namespace RingFill {

void fill(QPainter& painter, const QRectF& outer, const QPolygonF& inner, const QRectF& core, const QColor& color)
{
    const QTransform toDevice = painter.deviceTransform();
    bool invertible = false;
    const QTransform toCanvas = toDevice.inverted(&invertible);
    // Transform types above TxScale rotate, shear or project, so device pixel rows are not aligned
    // with the shapes.
    if (toDevice.type() > QTransform::TxScale || !invertible) {
        fillPiece(painter, outer, inner, outer, color); // rotated: no pixel grid to cut along
        return;
    }
    // Widened outward to whole device pixels so the bands cover every pixel the outer edge
    // touches.
    const QRect o = toDevice.mapRect(outer).toAlignedRect();
    const QRectF c = toDevice.mapRect(core);
    // Core edges are rounded inward (ceil on the left and top, floor on the right and bottom), so
    // any partly covered pixel stays in a band; the clamps keep left ≤ right and top ≤ bottom
    // within the outer range. Example: a core spanning 10.3 to 50.7 skips columns 11 to 49.
    const int left = std::clamp(int(std::ceil(c.left())), o.left(), o.right() + 1);
    const int right = std::clamp(int(std::floor(c.right())), left, o.right() + 1);
    const int top = std::clamp(int(std::ceil(c.top())), o.top(), o.bottom() + 1);
    const int bottom = std::clamp(int(std::floor(c.bottom())), top, o.bottom() + 1);
    const int outerRight = o.right() + 1;
    const int outerBottom = o.bottom() + 1;

    const auto fillBand = [&](int x0, int y0, int x1, int y1) {
        // A band is cut along its longer side: 128-pixel pieces when wider than tall, one whole
        // piece otherwise. Example: a 300 × 20 band becomes pieces 0–128, 128–256 and 256–300.
        const bool alongX = x1 - x0 >= y1 - y0;
        const int from = alongX ? x0 : y0;
        const int to = alongX ? x1 : y1;
        const int step = alongX ? pieceLength : std::max(to - from, 1);
        for (int start = from; start < to; start += step) {
            const int end = std::min(start + step, to);
            const QRectF piece = alongX ? QRectF(start, y0, end - start, y1 - y0) : QRectF(x0, start, x1 - x0, end - start);
            if (!piece.isEmpty())
                fillPiece(painter, outer, inner, toCanvas.mapRect(piece), color);
        }
    };
    // The top and bottom bands span the full width; the side bands only the rows between them, so
    // no pixel is filled twice.
    fillBand(o.left(), o.top(), outerRight, top);
    fillBand(o.left(), bottom, outerRight, outerBottom);
    fillBand(o.left(), top, left, bottom);
    fillBand(right, top, outerRight, bottom);
}

} // namespace RingFill
