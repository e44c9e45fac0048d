#pragma once

#include "signature/InkCurve.h"

#include <QPainterPath>
#include <QPolygonF>

class QColor;
class QPainter;
struct InkStroke;

// The fountain pen's outline, walked sample by sample along the smooth
// curve: its width follows the force. The outline is a band along the
// samples, cut where the line turns so sharply that the band's inner edge
// would fold back on itself; a disc rounds each such turn and both ends.
// Bands and discs turn the same way and are filled at once with the winding
// rule, so they add up and never cancel.
//
// The walk settles each sample's edge once the next sample is known, so a
// copy of it can finish a growing stroke's outline while the original goes
// on taking the samples that no later point can change.
class FountainOutline {
public:
    // Where the walk puts the outline as it settles it.
    class Sink {
    public:
        virtual ~Sink() = default;
        // A closed disc, turned the same way as the bands.
        virtual void disc(const QPolygonF& polygon) = 0;
        // The next pair of the open band: its left and its right edge.
        virtual void edge(QPointF left, QPointF right) = 0;
        // The open band ends at its last pair; a later edge starts another.
        virtual void closeBand() = 0;
    };

    // Collects the outline into one winding-filled path.
    class PathSink : public Sink {
    public:
        PathSink();
        void disc(const QPolygonF& polygon) override;
        void edge(QPointF left, QPointF right) override;
        void closeBand() override;
        const QPainterPath& path() const { return path_; }

    private:
        QPainterPath path_;
        QPolygonF left_, right_;
    };

    // `scale`: device pixels per reference unit, which sets how finely the
    // curve is sampled and the discs are cut.
    FountainOutline(double penWidth, double scale);

    // Walks on along `piece` (the curve's first when `first`).
    void addPiece(const InkCurve::Piece& piece, bool first, Sink& sink);
    // Ends the outline at the last sample; false, with nothing added, when
    // fewer than two distinct samples came.
    bool finish(Sink& sink) const;

    // Device pixels per reference unit under the painter's transform.
    static double deviceScale(const QPainter& painter);
    // The whole stroke, its outline built from all its points.
    static void paint(QPainter& painter, const InkStroke& stroke);
    // Fills an outline with the ink (the painter antialiasing).
    static void fill(QPainter& painter, const QPainterPath& outline, const QColor& color);

private:
    void add(const InkCurve::Sample& sample, Sink& sink);
    double radiusAt(double force) const;
    bool sharp(QPointF direction, double length) const;

    double width_;
    double scale_;
    int count_ = 0; // distinct samples so far, counted up to 2
    QPointF point_;      // the last sample
    double radius_ = 0;  // its radius
    QPointF direction_;  // from the sample before it, as a unit vector
    double length_ = 0;  // and how far that one lies
};
