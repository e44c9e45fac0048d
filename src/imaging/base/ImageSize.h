#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <cmath>

// Size helpers shared by every decoder of the pipeline; the bounds on what
// is taken in are core/SourceBounds.h.
namespace ImageSize {

// Everything one decode may hold at once: the decoder's own working memory
// (a progressive JPEG's coefficients, the rows in flight) and the decoded
// pixels.
inline constexpr qint64 decodeMemoryLimit = qint64(1) << 30;

// `size` shrunk so that its longer side is at most `maxPixel`, aspect kept;
// never enlarged.
inline QSize fitWithin(QSize size, int maxPixel)
{
    const int longSide = std::max(size.width(), size.height());
    if (longSide <= maxPixel || longSide <= 0)
        return size;
    const double k = double(std::max(maxPixel, 1)) / longSide;
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

// `fractions` of an image (a decode's region, 0...1 across and down) in the
// pixels of the image at `size`.
inline QRectF pixels(const QRectF& fractions, QSize size)
{
    return QRectF(fractions.x() * size.width(), fractions.y() * size.height(), fractions.width() * size.width(),
                  fractions.height() * size.height());
}

// The pipeline's pixel formats: opaque images as RGB32, others premultiplied.
inline QImage normalized(QImage image)
{
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

} // namespace ImageSize
