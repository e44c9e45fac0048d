#include "signature/LiveFountain.h"

#include "signature/InkDrawing.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

struct Box {
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();

    void add(QPointF p)
    {
        left = std::min(left, p.x());
        top = std::min(top, p.y());
        right = std::max(right, p.x());
        bottom = std::max(bottom, p.y());
    }
    void add(const Box& box)
    {
        left = std::min(left, box.left);
        top = std::min(top, box.top);
        right = std::max(right, box.right);
        bottom = std::max(bottom, box.bottom);
    }
    // The point of the box nearest to `p`.
    QPointF nearest(QPointF p) const { return {std::clamp(p.x(), left, right), std::clamp(p.y(), top, bottom)}; }
    // Wholly on one side of `window`: above, below, left or right of it.
    bool apart(const Box& window) const
    {
        return right < window.left || left > window.right || bottom < window.top || top > window.bottom;
    }
};

// Boxes over runs of consecutive items, short and long ones, so that a walk
// passes over a whole run lying apart from a window in one step.
class RunBoxes {
public:
    void add(qsizetype item, const Box& box)
    {
        for (auto [length, runs] : {std::pair{shortRun, &short_}, std::pair{longRun, &long_}}) {
            if (item % length == 0)
                runs->append(Box{});
            runs->last().add(box);
        }
        whole_.add(box);
    }
    const Box& whole() const { return whole_; }

    // Where a walk forwards from `item` may go on: past the longest run that
    // starts there and lies apart from `window`; `item` itself when none does.
    qsizetype skipForward(qsizetype item, qsizetype count, const Box& window) const
    {
        for (auto [length, runs] : {std::pair{longRun, &long_}, std::pair{shortRun, &short_}}) {
            if (item % length == 0 && (*runs)[item / length].apart(window))
                return std::min(item + length, count);
        }
        return item;
    }
    // The same backwards from `end`, the item after the run.
    qsizetype skipBackward(qsizetype end, qsizetype count, const Box& window) const
    {
        const qsizetype last = end - 1;
        for (auto [length, runs] : {std::pair{longRun, &long_}, std::pair{shortRun, &short_}}) {
            const qsizetype start = last / length * length;
            if (std::min(start + length, count) == end && (*runs)[last / length].apart(window))
                return start;
        }
        return end;
    }

private:
    static constexpr qsizetype shortRun = 32, longRun = 1024;
    QList<Box> short_, long_;
    Box whole_;
};

// A polyline with boxes over runs of its edges.
class Polyline {
public:
    void append(QPointF point)
    {
        if (!points_.isEmpty()) {
            Box edge;
            edge.add(points_.last());
            edge.add(point);
            runs_.add(points_.size() - 1, edge);
        }
        points_.append(point);
    }
    const QList<QPointF>& points() const { return points_; }
    const Box& box() const { return runs_.whole(); }

    // Appends the vertices, in order or reversed. Where runs of edges lie
    // apart from `window`, the line goes to the window's edge instead and
    // along it, each run's ends moved to their nearest points on the edge,
    // and back to the vertex where the line comes near again.
    void appendTo(QPolygonF& out, const Box& window, bool reversed) const
    {
        if (points_.isEmpty())
            return;
        const qsizetype edges = points_.size() - 1;
        qsizetype at = reversed ? edges : 0;
        out.append(points_[at]);
        bool away = false;
        while (reversed ? at > 0 : at < edges) {
            const qsizetype next = reversed ? runs_.skipBackward(at, edges, window)
                                            : runs_.skipForward(at, edges, window);
            if (next != at) {
                if (!away)
                    out.append(window.nearest(points_[at]));
                out.append(window.nearest(points_[next]));
                away = true;
                at = next;
                continue;
            }
            if (away)
                out.append(points_[at]);
            away = false;
            at += reversed ? -1 : 1;
            out.append(points_[at]);
        }
        if (away)
            out.append(points_[at]);
    }

private:
    QList<QPointF> points_;
    RunBoxes runs_;
};

void addClosed(QPainterPath& path, const QPolygonF& polygon)
{
    path.addPolygon(polygon);
    path.closeSubpath();
}

// Closed parts of the outline, with boxes over runs of them.
class Contours {
public:
    void add(const QList<QPointF>& polygon)
    {
        Polyline contour;
        for (QPointF point : polygon)
            contour.append(point);
        runs_.add(contours_.size(), contour.box());
        contours_.append(std::move(contour));
    }
    // Adds the contours that reach `window` to `path`.
    void appendTo(QPainterPath& path, const Box& window) const
    {
        const qsizetype count = contours_.size();
        for (qsizetype i = 0; i < count;) {
            const qsizetype next = runs_.skipForward(i, count, window);
            if (next != i) {
                i = next;
                continue;
            }
            if (!contours_[i].box().apart(window)) {
                QPolygonF polygon;
                contours_[i].appendTo(polygon, window, false);
                addClosed(path, polygon);
            }
            ++i;
        }
    }

private:
    QList<Polyline> contours_;
    RunBoxes runs_;
};

// The outline of the pieces a later point can still bend: first the rest of
// the open band, then all the walk adds once that band closes.
struct TailSink : FountainOutline::Sink {
    QPolygonF left, right;
    FountainOutline::PathSink rest;
    bool bandOpen = true;

    void disc(const QPolygonF& polygon) override { rest.disc(polygon); }
    void edge(QPointF l, QPointF r) override
    {
        if (bandOpen) {
            left.append(l);
            right.append(r);
        } else {
            rest.edge(l, r);
        }
    }
    void closeBand() override
    {
        if (bandOpen)
            bandOpen = false;
        else
            rest.closeBand();
    }
};

Box boxOf(const QRectF& rect, double margin)
{
    Box box;
    box.add(rect.topLeft() - QPointF(margin, margin));
    box.add(rect.bottomRight() + QPointF(margin, margin));
    return box;
}

} // namespace

// The settled outline: closed bands and discs, and the band still open.
struct LiveFountain::Settled : FountainOutline::Sink {
    Contours closed;
    Polyline left, right;

    void disc(const QPolygonF& polygon) override { closed.add(polygon); }
    void edge(QPointF l, QPointF r) override
    {
        left.append(l);
        right.append(r);
    }
    void closeBand() override
    {
        QList<QPointF> band = left.points();
        band.append(QList<QPointF>(right.points().crbegin(), right.points().crend()));
        closed.add(band);
        left = {};
        right = {};
    }
};

LiveFountain::LiveFountain() = default;
LiveFountain::~LiveFountain() = default;
LiveFountain::LiveFountain(LiveFountain&&) noexcept = default;
LiveFountain& LiveFountain::operator=(LiveFountain&&) noexcept = default;

void LiveFountain::follow(const InkStroke& stroke, double scale)
{
    const bool same = walk_ && scale == scale_ && stroke.width == width_ && pointsTaken_ <= stroke.points.size()
                      && firstPoint_ == stroke.points.first();
    if (!same) {
        *this = LiveFountain();
        scale_ = scale;
        width_ = stroke.width;
        firstPoint_ = stroke.points.first();
        walk_.emplace(stroke.width, scale);
        settled_ = std::make_unique<Settled>();
    }
    for (; pointsTaken_ < stroke.points.size(); ++pointsTaken_)
        knots_.append(stroke.points[pointsTaken_].position, stroke.points[pointsTaken_].force);
    // A piece is settled once the knot after its end is known.
    for (; settledPieces_ + 2 < knots_.points.size(); ++settledPieces_)
        walk_->addPiece(InkCurve::piece(knots_, settledPieces_), settledPieces_ == 0, *settled_);
}

void LiveFountain::paint(QPainter& painter, const InkStroke& stroke, const QRectF& window)
{
    if (stroke.points.isEmpty())
        return;
    const double scale = FountainOutline::deviceScale(painter);
    follow(stroke, scale);
    FountainOutline tailWalk = *walk_;
    TailSink tail;
    for (qsizetype i = settledPieces_; i + 1 < knots_.points.size(); ++i)
        tailWalk.addPiece(InkCurve::piece(knots_, i), i == 0, tail);
    if (!tailWalk.finish(tail)) {
        InkDrawing::paintStroke(painter, stroke); // a dot
        return;
    }
    // Four device pixels keep every cell a left-out part touches off the window.
    const Box reach = boxOf(window, 4 / scale);
    QPainterPath outline = tail.rest.path();
    settled_->closed.appendTo(outline, reach);
    QPolygonF band;
    settled_->left.appendTo(band, reach, false);
    band += tail.left;
    band.append(QPolygonF(QList<QPointF>(tail.right.crbegin(), tail.right.crend())));
    settled_->right.appendTo(band, reach, true);
    addClosed(outline, band);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    FountainOutline::fill(painter, outline, stroke.color);
    painter.restore();
}
