#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Drawing a decoded image stretched into a rectangle, smooth at any scale:
// an image much larger than its place on the device is first shrunk with a
// proper filter (bilinear drawing alone aliases when shrinking a lot), and an
// image already at its device size (the export decodes it so) is placed on
// whole pixels and copied 1:1, without a second filtering.
namespace ImageDrawing {

// An image of `imageSize` scaled to cover `bounds`, centred on it.
QRectF aspectFill(QSizeF imageSize, const QRectF& bounds);

// Draws `image` stretched into `target`; with a `visible` rectangle only the
// part of it inside `visible` (antialiased edges, no clip needed).
void draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& visible = QRectF());

} // namespace ImageDrawing
