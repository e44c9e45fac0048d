#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

// Draws the film frame style: the canvas becomes film base, the strip gets
// grain, 35 mm perforations and the edge print of a real film, and the photo
// shows through a slightly irregular gate. Everything but the canvas fill and
// the photo is drawn in millimetres of film, so every output size looks alike.
namespace FilmRenderer {

// One text of a film's edge print, in millimetres of the unrotated strip
// (x along the film, y across it from the top edge).
struct EdgeText {
    QString text;    // one line of at most 40 user-perceived characters
    double size = 0; // semibold monospaced font size, shrunk to fit its place
    QPointF topLeft;
    friend bool operator==(const EdgeText&, const EdgeText&) = default;
};

// Everything the film edge prints: texts (each drawn with a faint glow) and
// triangular arrows.
struct EdgePrint {
    QList<EdgeText> texts;
    QList<QPolygonF> arrows;
};

// The edge print of a strip of `format` with these options.
EdgePrint edgePrint(const FilmOptions& film, FilmFormat format);

// The whole film frame, photo included, over (0, 0, size).
void draw(QPainter& painter, const PhotoItem& item, const FrameSettings& settings, QSizeF size,
          const QImage& photo);

// The gate outline around `rect` (pixels): 4 x 48 points whose fixed wobble
// is at most 0.018 mm of film, `unit` being pixels per millimetre.
QPainterPath gate(const QRectF& rect, double unit);

} // namespace FilmRenderer
