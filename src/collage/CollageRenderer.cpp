#include "collage/CollageRenderer.h"

#include "collage/CollageGeometry.h"
#include "imaging/render/ImageDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double lineOffset = 0.006;
constexpr double lineWidth = 0.004;

bool hasArea(const QRectF& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

// A cell's paper, photo and inner line; the paper and an edge-to-edge photo
// reach out to `reach`.
void drawContent(QPainter& painter, const QRectF& rect, const CollageCell& cell, const QImage& image,
                 const QRectF& reach)
{
    if (cell.frame != CellFrame::none)
        painter.fillRect(reach, CellFrames::paper(cell.frame));
    const QRectF area = CellFrames::photoRect(cell.frame, rect);
    if (!image.isNull() && hasArea(area)) {
        const QRectF visible = area == rect ? reach : area;
        ImageDrawing::draw(painter, image, CollageRenderer::photoPlacement(area, image.size(), cell.offset, cell.zoom),
                           visible);
    }
    if (cell.frame == CellFrame::inner) {
        const CollageRenderer::Line line = CollageRenderer::innerLine(rect, area);
        painter.save();
        painter.setPen(
            QPen(CollageRenderer::innerLineColor(), line.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // The line never reaches outside its own cell.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawRect(line.rect);
        painter.restore();
    }
}

} // namespace

namespace CollageRenderer {

QRectF photoPlacement(const QRectF& area, QSizeF imageSize, QSizeF offset, double zoom)
{
    const double iw = imageSize.width();
    const double ih = imageSize.height();
    const double s = std::max(area.width() / std::max(iw, 1.0), area.height() / std::max(ih, 1.0)) * zoom;
    const double dw = iw * s;
    const double dh = ih * s;
    const double dx = offset.width() * (dw - area.width()) / 2;
    const double dy = offset.height() * (dh - area.height()) / 2;
    return QRectF(area.center().x() - dw / 2 + dx, area.center().y() - dh / 2 + dy, dw, dh);
}

Line innerLine(const QRectF& cell, const QRectF& photoArea)
{
    const double e = std::max(cell.width() * lineOffset, 1.0);
    return {photoArea.adjusted(-e, -e, e, e), std::max(cell.width() * lineWidth, 1.0)};
}

QColor innerLineColor()
{
    return QColor::fromRgbF(0.15f, 0.15f, 0.15f);
}

double cornerRadius(const CollageNode& node, const QRectF& inner, double gap, double fraction)
{
    const CollageLayout layout = CollageGeometry::layout(node, inner, gap);
    if (layout.cells.isEmpty())
        return 0;
    double shortest = std::numeric_limits<double>::infinity();
    for (const QRectF& rect : layout.cells)
        shortest = std::min({shortest, rect.width(), rect.height()});
    return std::max(fraction * shortest, 0.0);
}

void drawCell(QPainter& painter, const QRectF& rect, const CollageCell& cell, const QImage& image, double radius)
{
    if (!hasArea(rect))
        return;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (!(r > 0)) {
        drawContent(painter, rect, cell, image, rect);
        return;
    }
    // A rounded cell is drawn on a layer of the whole device pixels it
    // touches and laid down through one antialiased rounded shape. Clipping,
    // or painting the canvas back over the corners, mixes two partial
    // coverages where an edge falls between pixels and leaves a faint ghost
    // of the square corner.
    const QTransform device = painter.deviceTransform();
    const QRect bounds = device.mapRect(rect).toAlignedRect();
    if (bounds.isEmpty())
        return;
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHints(painter.renderHints());
        onLayer.setTransform(device * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
        // The content reaches every pixel the cell touches: the shape alone
        // decides how much of an edge pixel is the cell's.
        const QRectF reach = onLayer.transform().inverted().mapRect(QRectF(layer.rect()));
        drawContent(onLayer, rect, cell, image, reach);
        // Everything outside the rounded shape is taken away again (a fill
        // only touches the pixels it covers, so the outside is what is filled).
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(reach.adjusted(-1, -1, 1, 1));
        outside.addRoundedRect(rect, r, r);
        onLayer.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        onLayer.fillPath(outside, Qt::black);
    }
    // Back onto the device pixels it was drawn for.
    painter.save();
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.drawImage(bounds.topLeft(), layer);
    painter.restore();
}

int drawnLongSide(const CollageCell& cell, const QRectF& rect)
{
    const QRectF area = CellFrames::photoRect(cell.frame, rect);
    if (!hasArea(area))
        return 0;
    const QSizeF photo = cell.photo ? cell.photo->size() : QSizeF();
    const QRectF drawn = photo.width() > 0 && photo.height() > 0
                             ? photoPlacement(area, photo, QSizeF(0, 0), cell.zoom)
                             : QRectF(QPointF(), area.size() * cell.zoom);
    const double side = std::ceil(std::max(drawn.width(), drawn.height()));
    return side < std::numeric_limits<int>::max() ? int(side) : std::numeric_limits<int>::max();
}

QImage render(const Input& input, const ImageSource& images)
{
    if (input.size.width() <= 0 || input.size.height() <= 0)
        return {};
    QImage image(input.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.fillRect(image.rect(), input.film ? FilmStripDecor::base() : input.background);

    const CollageLayout layout = CollageGeometry::layout(input.node, input.inner, input.gap);
    for (auto it = layout.cells.cbegin(); it != layout.cells.cend(); ++it) {
        const int slot = it.key();
        if (slot < 0 || slot >= input.cells.size())
            continue;
        const CollageCell& cell = input.cells[slot];
        QImage photo = images ? images(slot, drawnLongSide(cell, it.value())) : QImage();
        drawCell(painter, it.value(), cell, photo, input.radius);
    }
    if (input.film)
        FilmStripDecor::draw(painter, QSizeF(input.size), layout.cells.values(), *input.film);
    return image;
}

QImage render(const Input& input, const QMap<int, QImage>& images)
{
    return render(input, [&](int slot, int) { return images.value(slot); });
}

} // namespace CollageRenderer
