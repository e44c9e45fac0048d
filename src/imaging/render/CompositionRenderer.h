#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "document/TextLayer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

// The one frame compositor: every picture of a framed photo (canvas,
// thumbnails, template tiles, export) is drawn by `draw`, so the same
// settings give the same picture at any size. Stateless; callable from any
// thread with its own painter.
namespace CompositionRenderer {

// Where the photo goes on a canvas of `size` (pixels, origin top-left).
QRectF photoRect(const PhotoItem& item, const FrameSettings& settings, QSizeF size);

// Where the photo's pixels land on a canvas of `size`: `drawn`, the
// rectangle the whole photo is stretched into, and `visible`, the part of it
// that shows (the film gate, the cinema band). An image of just the visible
// part, at its pixel size, is drawn 1:1.
struct PhotoPlacement {
    QRectF drawn;
    QRectF visible;
};
PhotoPlacement photoPlacement(const PhotoItem& item, const FrameSettings& settings, QSizeF size);

// The unrotated box of a text or logo layer, centred on its clamped centre.
QRectF textRect(const TextLayer& layer, QSizeF size);

// Where the signature image (of `imageSize` pixels) lies on a canvas of `size`.
QRectF signatureRect(const FrameSettings& settings, QSizeF size, QSize imageSize);

// The font of a text layer on a canvas `width` pixels wide. Its size, in
// canvas pixels, is kept fractional in pointSizeF (see FontFaces::font):
// measure and draw it with TextBlock, as the compositor does.
QFont font(const TextLayer& layer, double width);

// Draws the whole framed photo into `painter` over (0, 0, size). Absent
// optional images are null QImages.
void draw(QPainter& painter, const PhotoItem& item, const FrameSettings& settings, QSizeF size,
          const QImage& photo, const QImage& background = {}, const QImage& watermark = {},
          const QImage& handwriting = {});

} // namespace CompositionRenderer
