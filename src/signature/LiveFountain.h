#pragma once

#include "signature/FountainOutline.h"
#include "signature/InkCurve.h"
#include "signature/InkDrawing.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;

// A fountain stroke while it is drawn, repainted at a cost that does not grow
// with its length yet pixel for pixel as the whole stroke paints.
//
// A new point bends only the last piece of the curve, so the outline of every
// piece before it is settled: it is kept, and only the last piece's outline
// is built again at each repaint. The kept outline is indexed by boxes over
// runs of its edges and of its closed parts. A closed part that lies wholly
// beside the repainted window (a few device pixels off it) is left out; a run
// of edges that does is replaced by a way along the window's edge. The parts
// left out, and each run with its replacement, enclose no point of the
// window, so their coverage there adds up to nothing: every pixel inside
// comes out as with the whole outline, while the rasteriser only meets what
// lies near the window.
class LiveFountain {
public:
    LiveFountain();
    ~LiveFountain();
    LiveFountain(LiveFountain&&) noexcept;
    LiveFountain& operator=(LiveFountain&&) noexcept;

    // Paints `stroke` with the painter's transform as InkDrawing::paintStroke
    // does, exactly inside `window` (reference units; the painter's clip lies
    // within it). The stroke may have grown at its end since the last call;
    // anything else (another stroke, width or device scale) starts afresh.
    void paint(QPainter& painter, const InkStroke& stroke, const QRectF& window);

private:
    struct Settled;

    void follow(const InkStroke& stroke, double scale);

    double scale_ = 0;
    double width_ = 0;
    std::optional<InkPoint> firstPoint_;
    qsizetype pointsTaken_ = 0;
    InkCurve::Knots knots_;
    // Pieces whose outline is settled: all but the last, once it has a
    // knot after it.
    qsizetype settledPieces_ = 0;
    std::optional<FountainOutline> walk_;
    std::unique_ptr<Settled> settled_;
};
