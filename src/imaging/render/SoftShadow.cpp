/*
 * Paints a blurred, tinted copy of what a callback draws, by rendering it into an offscreen layer
 * in device pixels, recolouring its coverage, blurring that layer and drawing it back moved by the
 * offset.
 */
#include "imaging/render/SoftShadow.h"

#include "imaging/render/GaussianBlur.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace SoftShadow {

double deviceScale(const QPainter& painter)
{
    // The square root of the determinant is the geometric mean of the two axis scales, for example
    // √(2 × 3) ≈ 2.45.
    return std::sqrt(std::abs(painter.deviceTransform().determinant()));
}

void paint(QPainter& painter, const QRectF& bounds, QPointF offset, double blur, const QColor& color,
           const std::function<void(QPainter&)>& content)
{
    const QPaintDevice* device = painter.device();
    if (!device || color.alpha() == 0)
        return;
    const double ratio = device->devicePixelRatioF();
    // The Gaussian's deviation is half the blur, and the layer grows by three deviations plus one
    // pixel; a blur of 4 gives deviation 2 and a reach of 7.
    const double deviation = std::max(blur, 0.0) / 2;
    const double reach = std::ceil(3 * deviation) + 1;

    // The layer covers the content's device bounds plus the blur's reach,
    // limited to what can land on the device after the offset.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF deviceRect(0, 0, device->width() * ratio, device->height() * ratio);
    // Intersecting with the device rectangle shifted back by the offset drops layer pixels that
    // would land off the device once moved.
    const QRect layerRect = toDevice.mapRect(bounds)
                                .adjusted(-reach, -reach, reach, reach)
                                .intersected(deviceRect.translated(-offset))
                                .toAlignedRect();
    if (layerRect.isEmpty())
        return;

    QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The painter's device transform followed by a shift to the layer's origin, so content
        // lands on the same device pixels it would on the device.
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-layerRect.x(), -layerRect.y()));
        content(layerPainter);
        layerPainter.resetTransform();
        // SourceIn keeps the drawn coverage and replaces its colour, so the colour's alpha
        // multiplies the coverage.
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(layer.rect(), color);
    }
    const QImage shadow = GaussianBlur::blurred(layer, deviation);

    painter.save();
    // Scaling by 1 / ratio makes one layer pixel one device pixel.
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.drawImage(QPointF(layerRect.topLeft()) + offset, shadow);
    painter.restore();
}

} // namespace SoftShadow
