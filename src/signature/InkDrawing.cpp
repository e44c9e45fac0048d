#include "signature/InkDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Pencil grain: a fixed noise of coverage values, so the same strokes always
// render to the same pixels.
const QImage& pencilGrain()
{
    static const QImage grain = [] {
        QImage image(64, 64, QImage::Format_Alpha8);
        QRandomGenerator noise(0x7a3e1);
        for (int y = 0; y < image.height(); ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[x] = uchar(140 + noise.bounded(116));
        }
        return image;
    }();
    return grain;
}

QBrush pencilBrush(const QColor& color)
{
    const QImage& grain = pencilGrain();
    QImage tinted(grain.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, grain);
    painter.end();
    return QBrush(tinted);
}

QPolygonF polyline(const InkStroke& stroke)
{
    QPolygonF line;
    line.reserve(stroke.points.size());
    for (const InkPoint& point : stroke.points)
        line << point.position;
    return line;
}

// A tap, or a press that never moved, leaves a dot as wide as the pen.
bool isDot(const QPolygonF& line)
{
    const QRectF extent = line.boundingRect();
    return extent.width() < 1e-6 && extent.height() < 1e-6;
}

// A constant-width stroke drawn as one path, so a see-through ink never
// darkens where the stroke crosses itself.
void paintPath(QPainter& painter, const InkStroke& stroke, const QBrush& brush, double width,
               Qt::PenCapStyle cap)
{
    QPen pen(brush, width, Qt::SolidLine, cap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPolygonF line = polyline(stroke);
    if (isDot(line)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawEllipse(line.first(), width / 2, width / 2);
        return;
    }
    painter.drawPolyline(line);
}

// The fountain pen: each segment as wide as the force at its ends.
void paintFountain(QPainter& painter, const InkStroke& stroke)
{
    auto widthAt = [&](const InkPoint& point) {
        return stroke.width * (0.35 + 0.85 * std::clamp(point.force, 0.0, 1.0));
    };
    painter.setBrush(Qt::NoBrush);
    if (isDot(polyline(stroke))) {
        const double w = widthAt(stroke.points.first());
        painter.setPen(Qt::NoPen);
        painter.setBrush(stroke.color);
        painter.drawEllipse(stroke.points.first().position, w / 2, w / 2);
        return;
    }
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        const InkPoint& a = stroke.points[i - 1];
        const InkPoint& b = stroke.points[i];
        painter.setPen(QPen(stroke.color, (widthAt(a) + widthAt(b)) / 2, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawLine(a.position, b.position);
    }
}

} // namespace

QRectF InkStroke::bounds() const
{
    if (points.isEmpty())
        return {};
    double left = points.first().position.x(), right = left;
    double top = points.first().position.y(), bottom = top;
    for (const InkPoint& point : points) {
        left = std::min(left, point.position.x());
        right = std::max(right, point.position.x());
        top = std::min(top, point.position.y());
        bottom = std::max(bottom, point.position.y());
    }
    // The widest pen (the marker) reaches twice the width from the line.
    const double reach = width * 1.25 + 1;
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-reach, -reach, reach, reach);
}

bool InkDrawing::isEmpty() const
{
    return base.isNull() && std::none_of(strokes.begin(), strokes.end(),
                                         [](const InkStroke& s) { return !s.erases; });
}

void InkDrawing::paintStroke(QPainter& painter, const InkStroke& stroke)
{
    if (stroke.points.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (stroke.erases) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        paintPath(painter, stroke, QBrush(Qt::black), stroke.width, Qt::RoundCap);
    } else {
        switch (stroke.pen) {
        case InkPen::fountain:
            paintFountain(painter, stroke);
            break;
        case InkPen::monoline:
            paintPath(painter, stroke, QBrush(stroke.color), stroke.width, Qt::RoundCap);
            break;
        case InkPen::pencil:
            paintPath(painter, stroke, pencilBrush(stroke.color), stroke.width * 0.8, Qt::RoundCap);
            break;
        case InkPen::marker: {
            QColor ink = stroke.color;
            ink.setAlphaF(ink.alphaF() * 0.55);
            paintPath(painter, stroke, QBrush(ink), stroke.width * 2, Qt::FlatCap);
            break;
        }
        }
    }
    painter.restore();
}

void InkDrawing::paint(QPainter& painter, QSizeF referenceSize) const
{
    if (!base.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(QPointF(0, 0), referenceSize), base);
        painter.restore();
    }
    for (const InkStroke& stroke : strokes)
        paintStroke(painter, stroke);
}

QImage InkDrawing::image(QSizeF referenceSize, double scale) const
{
    const int width = std::max(1, int(std::lround(referenceSize.width() * scale)));
    const int height = std::max(1, int(std::lround(referenceSize.height() * scale)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(width / std::max(referenceSize.width(), 1.0), height / std::max(referenceSize.height(), 1.0));
    paint(painter, referenceSize);
    painter.end();
    return image;
}

namespace InkImages {

namespace {

bool rowHasAlpha(const QImage& image, int y, int* first = nullptr, int* last = nullptr)
{
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int lo = -1, hi = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(row[x]) != 0) {
            if (lo < 0)
                lo = x;
            hi = x;
            if (!first)
                return true;
        }
    }
    if (first) {
        *first = lo;
        *last = hi;
    }
    return lo >= 0;
}

QImage argb(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

bool isBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage pixels = argb(image);
    for (int y = 0; y < pixels.height(); ++y)
        if (rowHasAlpha(pixels, y))
            return false;
    return true;
}

QRect opaqueBounds(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage pixels = argb(image);
    int left = pixels.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        int first = 0, last = 0;
        if (!rowHasAlpha(pixels, y, &first, &last))
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace InkImages
