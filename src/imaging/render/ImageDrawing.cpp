/*
 * Draws an image into a target rectangle in one of two ways. When the painter only translates and
 * the image is within a pixel of the target's size, the image is placed on whole device pixels and
 * copied. Otherwise an image at least twice its device size is first shrunk by ImageResampler, and
 * the painter scales the result.
 */
#include "imaging/render/ImageDrawing.h"

#include "imaging/render/ImageResampler.h"
#include "imaging/render/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Bilinear drawing stays clean down to about half size.
constexpr double shrinkBeyond = 2.0;

// The image at about the device size of `target` when it is much larger.
QImage fitted(const QPainter& painter, const QImage& image, const QRectF& target)
{
    const double scale = SoftShadow::deviceScale(painter);
    const double width = target.width() * scale;
    const double height = target.height() * scale;
    if (!(width >= 1 && height >= 1))
        return image;
    // Example: a 100 x 50 target at device scale 2 is 200 x 100 device pixels. A 1000 x 500 image
    // is resampled to 200 x 100, while a 300 x 150 image is drawn as it is.
    if (image.width() < shrinkBeyond * width || image.height() < shrinkBeyond * height)
        return image;
    return ImageResampler::resampled(image, QSize(int(std::ceil(width)), int(std::ceil(height))));
}

// The place of an image that already has the device size of `target`
// (within rounding), on whole device pixels: drawn there it is copied 1:1,
// never filtered again.
std::optional<QRectF> onePixelForOne(const QPainter& painter, const QImage& image, const QRectF& target)
{
    const QTransform& transform = painter.deviceTransform();
    // Scaling, rotation or shear would filter the pixels in any case.
    if (transform.type() > QTransform::TxTranslate)
        return std::nullopt;
    if (std::abs(image.width() - target.width()) > 1 || std::abs(image.height() - target.height()) > 1)
        return std::nullopt;
    // Example: translation (10.3, 0), target centre (50, 50) and a 21 x 21 image. The device
    // corner (49.8, 39.5) rounds to (50, 40), and taking off the translation gives (39.7, 40) in
    // painter units.
    const QPointF corner = transform.map(target.center()) - QPointF(image.width(), image.height()) / 2;
    const QPointF snapped(std::round(corner.x()), std::round(corner.y()));
    return QRectF(snapped - (transform.map(QPointF(0, 0))), QSizeF(image.size()));
}

} // namespace

namespace ImageDrawing {

QRectF aspectFill(QSizeF imageSize, const QRectF& bounds)
{
    if (!(imageSize.width() > 0 && imageSize.height() > 0))
        return bounds;
    // Example: 400 x 200 into 100 x 100 gives s = 0.5, a 200 x 100 rectangle that overhangs by 50
    // on each side.
    const double s = std::max(bounds.width() / imageSize.width(), bounds.height() / imageSize.height());
    const QSizeF size = imageSize * s;
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& visible)
{
    if (image.isNull() || !(target.width() > 0 && target.height() > 0))
        return;
    const QRectF area = visible.isNull() ? target : target.intersected(visible);
    if (const auto exact = onePixelForOne(painter, image, target)) {
        const QRectF shown = area.intersected(*exact);
        if (!shown.isEmpty())
            painter.drawImage(shown, image, shown.translated(-exact->topLeft()));
        return;
    }
    const QImage source = fitted(painter, image, target);
    const QRectF shown = area;
    if (shown.isEmpty())
        return;
    // Source pixels per target unit, which also holds for an image that fitted has shrunk.
    const double sx = source.width() / target.width();
    const double sy = source.height() / target.height();
    const QRectF sourceRect((shown.x() - target.x()) * sx, (shown.y() - target.y()) * sy, shown.width() * sx,
                            shown.height() * sy);
    painter.drawImage(shown, source, sourceRect);
}

} // namespace ImageDrawing
