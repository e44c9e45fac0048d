#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Drawing a decoded image stretched into a rectangle, smooth at any scale:
// an image much larger than its place on the device is first shrunk with an
// area filter (bilinear drawing alone aliases when shrinking a lot).
namespace ImageDrawing {

// An image of `imageSize` scaled to cover `bounds`, centred on it.
QRectF aspectFill(QSizeF imageSize, const QRectF& bounds);

// Draws `image` stretched into `target`; with a `visible` rectangle only the
// part of it inside `visible` (antialiased edges, no clip needed).
void draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& visible = QRectF());

} // namespace ImageDrawing
