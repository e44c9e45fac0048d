#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The edge print of a film-strip collage.
struct FilmEdge {
    QString stock = QStringLiteral("Kodak Portra 400"); // a film-stock catalogue name
    QString topText; // the user's own top-edge text; empty prints the stock's marking
    int startNumber = 12; // printed at the leftmost frame, counting up
    bool showsNumbers = true; // frame numbers, half-frame numbers and the bottom arrows

    friend bool operator==(const FilmEdge&, const FilmEdge&) = default;
};

// Perforations and edge print over a composed strip of 35 mm film, drawn in
// film units: the strip is 35 units tall whatever its pixel size.
namespace FilmStripDecor {

inline constexpr double stripUnits = 35;

// The film base (the canvas of a film strip) and the ink of all edge print.
QColor base();
QColor ink();

// One text of the edge print, in film units, at its fitted font size.
struct EdgeText {
    QString text;
    double size = 0;
    QPointF topLeft;
    friend bool operator==(const EdgeText&, const EdgeText&) = default;
};

struct EdgePrint {
    QList<EdgeText> texts;
    QList<QPolygonF> arrows;
};

// The left edges of the perforations along a strip `length` units long
// (one row; the other row has the same positions).
QList<double> perforations(double length);

// What the edge prints for frames whose left edges are `frameLefts` units
// (any order; numbered from left to right).
EdgePrint edgePrint(QList<double> frameLefts, const FilmEdge& edge);

// The semibold monospaced face of the edge print at `size` units.
QFont font(double size);

// Draws perforations and edge print over (0, 0, size); `frames` are the photo
// frames in the same units as `size`. A size without area draws nothing.
void draw(QPainter& painter, QSizeF size, const QList<QRectF>& frames, const FilmEdge& edge);

} // namespace FilmStripDecor
