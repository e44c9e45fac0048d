/*
 * Draws a 35 mm film strip's perforations and edge print over a composed collage, working in film
 * units where the strip's height is stripUnits whatever its pixel size. perforations spaces the
 * hole positions along the strip, and edgePrint turns frame left edges plus a FilmEdge into fitted
 * texts and arrow polygons, numbering the frames left to right from startNumber. draw converts
 * pixels to film units, fills both hole rows, then the arrows, then draws each text under the same
 * scale. addText shrinks a text's font until its measured width fits a limit, and it drops empty
 * texts.
 */
#include "collage/FilmStripDecor.h"

#include "core/FilmStockCatalog.h"
#include "core/Graphemes.h"
#include "core/TextLines.h"
#include "imaging/render/FontFaces.h"
#include "imaging/render/TextBlock.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// All sizes and positions here are film units; with the hole height of 2.794, the bottom row spans
// 30.356 to 33.15, inside the 35-unit strip.
constexpr double firstHole = 1.4;
constexpr double holePitch = 4.75;
constexpr QSizeF holeSize{1.981, 2.794};
constexpr double holeCorner = 0.51;
constexpr double topHoleRow = 1.85;
constexpr double bottomHoleRow = 30.356;
constexpr int labelLength = 40; // user-perceived characters
constexpr double letterSpacing = 0.02;
constexpr double arrowSize = 0.48;

// Adds `text` at `topLeft`, shrunk so that it is no wider than `limit`.
void addText(FilmStripDecor::EdgePrint& print, const QString& text, double size, double limit, QPointF topLeft)
{
    if (text.isEmpty())
        return;
    // The font size is scaled by limit over measured width, assuming width grows in proportion to
    // size: a label measuring 58 units at 1.1 with a 29-unit limit is stored at 0.55.
    const double measured = TextBlock(text, FilmStripDecor::font(size)).size().width();
    if (measured > limit)
        size = size * limit / measured;
    print.texts.append({text, size, topLeft});
}

// A small triangle pointing along the film, its tip at (x, y).
QPolygonF arrow(double x, double y)
{
    // The base of the triangle sits arrowSize behind the tip and reaches 0.65 × arrowSize (0.312)
    // above and below it.
    return QPolygonF({QPointF(x - arrowSize, y - 0.65 * arrowSize), QPointF(x, y),
                      QPointF(x - arrowSize, y + 0.65 * arrowSize)});
}

} // namespace

namespace FilmStripDecor {

QColor base()
{
    return QColor::fromRgbF(0.026f, 0.024f, 0.022f);
}

QColor ink()
{
    return QColor::fromRgbF(0.77f, 0.65f, 0.38f, 0.92f);
}

QFont font(double size)
{
    return FontFaces::font(FontFaces::Face::mono, size, QFont::DemiBold);
}

QList<double> perforations(double length)
{
    QList<double> lefts;
    // A hole is added only while its right edge stays short of the strip's length. For length 10
    // the holes start at 1.4 and 6.15; the next one, at 10.9, stops the loop. A length too short
    // for one hole gives an empty list.
    for (double x = firstHole; x + holeSize.width() < length; x += holePitch)
        lefts.append(x);
    return lefts;
}

EdgePrint edgePrint(QList<double> frameLefts, const FilmEdge& edge)
{
    // Sorting makes numbering run left to right whatever order the frames arrive in.
    std::sort(frameLefts.begin(), frameLefts.end());
    // An empty topText becomes no custom text, so the catalogue prints the stock's own marking.
    const std::optional<QString> custom = edge.topText.isEmpty() ? std::nullopt : std::optional(edge.topText);
    const QString printable = FilmStockCatalog::printableLabel(custom, edge.stock);
    // The label is cut to labelLength graphemes before being folded onto one line, so combined
    // characters are never split.
    const QString label = TextLines::oneLine(Graphemes::first(printable, labelLength));
    EdgePrint print;
    for (qsizetype i = 0; i < frameLefts.size(); ++i) {
        const double x = frameLefts[i];
        // Widening to qint64 keeps startNumber + i from overflowing int. With startNumber 12 the
        // third frame prints "14" and "14A".
        const QString number = QString::number(qint64(edge.startNumber) + i);
        if (edge.showsNumbers)
            addText(print, number, 1.25, 3.2, QPointF(x + 0.3, 0.18));
        print.arrows.append(arrow(x + 4.6, 0.82));
        addText(print, label, 1.1, 29, QPointF(x + 5.6, 0.2));
        // With numbers off, only the top arrow and the label remain for each frame; the bottom
        // number, arrow and "A" number are skipped.
        if (!edge.showsNumbers)
            continue;
        addText(print, number, 1.1, 3.2, QPointF(x + 2.2, 33.6));
        print.arrows.append(arrow(x + 19.4, 34.22));
        addText(print, number + QLatin1Char('A'), 1.1, 5, QPointF(x + 20.2, 33.6));
    }
    return print;
}

void draw(QPainter& painter, QSizeF size, const QList<QRectF>& frames, const FilmEdge& edge)
{
    // The negated test also rejects NaN sizes, which compare false.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    // u is pixels per film unit: a 700 × 4000 px strip gives u = 20 and a length of 200 units.
    const double u = size.height() / stripUnits;
    const double length = size.width() / u;
    const QTransform toPixels = QTransform::fromScale(u, u);

    // Paths are built in film units and mapped before filling: the raster
    // engine fills far faster in device units than under a large scale.
    QPainterPath holes;
    for (double x : perforations(length)) {
        holes.addRoundedRect(QRectF(QPointF(x, topHoleRow), holeSize), holeCorner, holeCorner);
        holes.addRoundedRect(QRectF(QPointF(x, bottomHoleRow), holeSize), holeCorner, holeCorner);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(toPixels.map(holes), QColor::fromRgbF(0.99f, 0.99f, 0.99f));

    QList<double> lefts;
    for (const QRectF& frame : frames)
        lefts.append(frame.left() / u);
    const EdgePrint print = edgePrint(lefts, edge);
    QPainterPath arrows;
    // Winding fill keeps overlapping arrow triangles solid instead of cutting holes where they
    // overlap.
    arrows.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : print.arrows) {
        arrows.addPolygon(polygon);
        arrows.closeSubpath();
    }
    painter.fillPath(toPixels.map(arrows), ink());

    // Composing with the current transform lets text positions, sizes and letter spacing stay in
    // film units.
    painter.setTransform(toPixels, true);
    for (const EdgeText& text : print.texts) {
        QFont face = font(text.size);
        face.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        TextBlock(text.text, face).draw(painter, text.topLeft, ink());
    }
    // Restoring undoes the antialiasing hint and the scale, so the caller's painter is left as it
    // was given.
    painter.restore();
}

} // namespace FilmStripDecor
