#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

// Draws the film frame style: the canvas becomes film base, the strip gets
// grain, 35 mm perforations and the edge print of a real film, and the photo
// shows through a slightly irregular gate. Everything but the canvas fill and
// the photo is drawn in millimetres of film, so every output size looks alike.
namespace FilmRenderer {

// The whole film frame, photo included, over (0, 0, size).
void draw(QPainter& painter, const PhotoItem& item, const FrameSettings& settings, QSizeF size,
          const QImage& photo);

// The gate outline around `rect` (pixels): 4 x 48 points whose fixed wobble
// is at most 0.018 mm of film, `unit` being pixels per millimetre.
QPainterPath gate(const QRectF& rect, double unit);

} // namespace FilmRenderer
