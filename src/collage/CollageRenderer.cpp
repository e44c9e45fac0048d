#include "collage/CollageRenderer.h"

#include "collage/CollageGeometry.h"
#include "imaging/ImageDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double lineOffset = 0.006;
constexpr double lineWidth = 0.004;

// The four corner pieces of `rect` outside its rounded rectangle.
QPainterPath cornerPieces(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (!(r > 0))
        return path;
    const double d = 2 * r;
    const QRectF& b = rect;
    path.moveTo(b.topLeft());
    path.lineTo(b.left() + r, b.top());
    path.arcTo(QRectF(b.left(), b.top(), d, d), 90, 90);
    path.closeSubpath();
    path.moveTo(b.topRight());
    path.lineTo(b.right(), b.top() + r);
    path.arcTo(QRectF(b.right() - d, b.top(), d, d), 0, 90);
    path.closeSubpath();
    path.moveTo(b.bottomRight());
    path.lineTo(b.right() - r, b.bottom());
    path.arcTo(QRectF(b.right() - d, b.bottom() - d, d, d), 270, 90);
    path.closeSubpath();
    path.moveTo(b.bottomLeft());
    path.lineTo(b.left(), b.bottom() - r);
    path.arcTo(QRectF(b.left(), b.bottom() - d, d, d), 180, 90);
    path.closeSubpath();
    return path;
}

bool hasArea(const QRectF& rect)
{
    return rect.width() > 0 && rect.height() > 0;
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

void drawCell(QPainter& painter, const QRectF& rect, const CollageCell& cell, const QImage& image, double radius,
              const QColor& canvas)
{
    if (!hasArea(rect))
        return;
    if (cell.frame != CellFrame::none)
        painter.fillRect(rect, CellFrames::paper(cell.frame));
    const QRectF area = CellFrames::photoRect(cell.frame, rect);
    if (!image.isNull() && hasArea(area))
        ImageDrawing::draw(painter, image, photoPlacement(area, image.size(), cell.offset, cell.zoom), area);
    if (cell.frame == CellFrame::inner) {
        const Line line = innerLine(rect, area);
        painter.save();
        painter.setPen(QPen(innerLineColor(), line.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // The line never reaches outside its own cell.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawRect(line.rect);
        painter.restore();
    }
    // Outside the rounded outline the canvas shows: painted back over the
    // corners (antialiased, which a clip path would not be).
    const QPainterPath corners = cornerPieces(rect, radius);
    if (!corners.isEmpty())
        painter.fillPath(corners, canvas);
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
    QColor canvas = input.film ? FilmStripDecor::base() : input.background;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.fillRect(image.rect(), canvas);
    // What shows at a rounded corner is the canvas as actually painted.
    canvas = image.pixelColor(0, 0);

    const CollageLayout layout = CollageGeometry::layout(input.node, input.inner, input.gap);
    for (auto it = layout.cells.cbegin(); it != layout.cells.cend(); ++it) {
        const int slot = it.key();
        if (slot < 0 || slot >= input.cells.size())
            continue;
        const CollageCell& cell = input.cells[slot];
        QImage photo = images ? images(slot, drawnLongSide(cell, it.value())) : QImage();
        drawCell(painter, it.value(), cell, photo, input.radius, canvas);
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
