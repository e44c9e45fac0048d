/*
 * Sizes the canvas for an area and places the gesture handles over it. handles builds them from
 * the compositor's own photo and text rectangles. handleAt searches that list from the end, so
 * where handles overlap, the later layer wins.
 */
#include "canvas/CanvasLayout.h"

#include "imaging/render/CompositionRenderer.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace CanvasLayout {

QSizeF fittedSize(QSizeF area, double ratio)
{
    const double w0 = std::max(area.width() - 2 * margin, 1.0);
    const double h0 = std::max(area.height() - 2 * margin, 1.0);
    // Example: area 1000×600 at ratio 1.5 leaves 960×560. Since 560 × 1.5 = 840 < 960, the width
    // is 840; since 960 / 1.5 = 640 is not below 560, the height is 560.
    const double width = h0 * ratio < w0 ? h0 * ratio : w0;
    const double height = w0 / ratio < h0 ? w0 / ratio : h0;
    return QSizeF(width, height);
}

bool Handle::contains(QPointF point) const
{
    // Into the handle's own unrotated frame, centred on the origin.
    const QPointF local = QTransform().rotate(-rotation).map(point - centre);
    return std::abs(local.x()) <= size.width() / 2 && std::abs(local.y()) <= size.height() / 2;
}

bool isShown(const TextLayer& layer)
{
    return layer.visible && (!layer.text.isEmpty() || layer.imageFile.has_value());
}

QList<Handle> handles(const PhotoItem& item, QSizeF canvas)
{
    QList<Handle> result;
    const QRectF photo = CompositionRenderer::photoRect(item, item.settings, canvas);
    // The photo handle is always first and never turned.
    result.append(Handle{-1, QString(), photo.center(), photo.size(), 0});
    const QList<TextLayer>& layers = item.settings.layers;
    for (int i = 0; i < layers.size(); ++i) {
        const TextLayer& layer = layers.at(i);
        if (!isShown(layer))
            continue;
        const QRectF box = CompositionRenderer::textRect(layer, canvas);
        // A small or empty text box still gets a 28 by 28 handle around its centre.
        const QSizeF size(std::max(box.width(), minHandle), std::max(box.height(), minHandle));
        result.append(Handle{i, layer.id, box.center(), size, layer.rotation.value_or(0.0)});
    }
    return result;
}

int handleAt(const QList<Handle>& handles, QPointF point)
{
    // Searched from the end so the topmost handle is found first.
    for (int i = int(handles.size()) - 1; i >= 0; --i) {
        if (handles.at(i).contains(point))
            return i;
    }
    return -1;
}

} // namespace CanvasLayout
