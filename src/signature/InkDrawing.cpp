/*
 * Paints ink drawings and inspects the images they make. A stroke's points become InkCurve knots
 * and pieces, and paintStroke draws them in the way its pen or eraser needs; paint lays the base
 * bitmap and then every stroke in drawing order onto one painter, and image runs paint on a
 * transparent image scaled from reference units. Eraser strokes use Clear composition, so they
 * remove only what that painter already holds, which makes stroke order significant. InkImages
 * scans alpha row by row to tell whether an image is blank and where its ink lies.
 */
#include "signature/InkDrawing.h"

#include "signature/FountainOutline.h"
#include "signature/InkCurve.h"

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
    // Built once on first use. Each coverage lies in 140…255, so the grain thins the ink but never
    // leaves a fully transparent hole.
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
    // Filled with the colour, then DestinationIn keeps it only as much as the grain's alpha; the
    // result tiles as a 64×64 texture brush.
    QImage tinted(grain.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, grain);
    painter.end();
    return QBrush(tinted);
}

QList<InkCurve::Piece> curveOf(const InkStroke& stroke)
{
    return InkCurve::pieces(stroke.knots());
}

// A constant-width stroke along the smooth curve, drawn as one path so a
// see-through ink never darkens where the stroke crosses itself.
void paintPath(QPainter& painter, const InkStroke& stroke, const QBrush& brush, double width,
               Qt::PenCapStyle cap)
{
    const QList<InkCurve::Piece> pieces = curveOf(stroke);
    // Fewer than two distinct knots give no pieces.
    if (pieces.isEmpty()) {
        // A tap, or a press that never moved, leaves a dot as wide as the pen.
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawEllipse(stroke.points.first().position, width / 2, width / 2);
        return;
    }
    // RoundJoin keeps sharp turns from spiking out at the pen's width.
    painter.setPen(QPen(brush, width, Qt::SolidLine, cap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(InkCurve::path(pieces));
}

} // namespace

InkCurve::Knots InkStroke::knots() const
{
    InkCurve::Knots knots;
    for (const InkPoint& point : points)
        knots.append(point.position, point.force);
    return knots;
}

QRectF InkStroke::bounds() const
{
    if (points.isEmpty())
        return {};
    QRectF line = InkCurve::bounds(curveOf(*this));
    // A single-knot stroke has no pieces and yields a null rectangle, so its one point stands in
    // as a zero-size box before the reach is added.
    if (line.isNull())
        line = QRectF(points.first().position, QSizeF(0, 0));
    // The widest pen (the marker) reaches its whole width from the line.
    const double reach = width * 1.25 + 1;
    return line.adjusted(-reach, -reach, reach, reach);
}

bool InkDrawing::isEmpty() const
{
    // Eraser strokes alone, with no base, leave nothing to show, so such a drawing counts as
    // empty.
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
        // Clear zeroes every pixel the path covers whatever the brush, so the black only gives the
        // path something to fill.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        paintPath(painter, stroke, QBrush(Qt::black), stroke.width, Qt::RoundCap);
    } else {
        switch (stroke.pen) {
        case InkPen::fountain:
            FountainOutline::paint(painter, stroke);
            break;
        case InkPen::monoline:
            paintPath(painter, stroke, QBrush(stroke.color), stroke.width, Qt::RoundCap);
            break;
        case InkPen::pencil:
            paintPath(painter, stroke, pencilBrush(stroke.color), stroke.width * 0.8, Qt::RoundCap);
            break;
        case InkPen::marker: {
            QColor ink = stroke.color;
            // 55% of the ink's own alpha, drawn twice as wide with flat ends.
            ink.setAlphaF(ink.alphaF() * 0.55);
            paintPath(painter, stroke, QBrush(ink), stroke.width * 2, Qt::FlatCap);
            break;
        }
        }
    }
    // Restores the composition mode, so a later stroke is not drawn with Clear.
    painter.restore();
}

void InkDrawing::paint(QPainter& painter, QSizeF referenceSize) const
{
    if (!base.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The base is stretched over the whole reference rectangle.
        painter.drawImage(QRectF(QPointF(0, 0), referenceSize), base);
        painter.restore();
    }
    for (const InkStroke& stroke : strokes)
        paintStroke(painter, stroke);
}

QImage InkDrawing::image(QSizeF referenceSize, double scale) const
{
    // A 400×150 reference at scale 0.5 gives 200×75 pixels; a zero side still gives one pixel.
    const int width = std::max(1, int(std::lround(referenceSize.width() * scale)));
    const int height = std::max(1, int(std::lround(referenceSize.height() * scale)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The factor uses the rounded pixel size, so the reference fills the image exactly: a 401-unit
    // width at 0.5 rounds to 201 pixels and scales by 201/401.
    painter.scale(width / std::max(referenceSize.width(), 1.0), height / std::max(referenceSize.height(), 1.0));
    paint(painter, referenceSize);
    painter.end();
    return image;
}

namespace InkImages {

namespace {

bool rowHasAlpha(const QImage& image, int y, int* first = nullptr, int* last = nullptr)
{
    // The image must be one of the 32-bit ARGB formats, as argb guarantees, for a row to be read
    // as QRgb values.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int lo = -1, hi = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(row[x]) != 0) {
            if (lo < 0)
                lo = x;
            hi = x;
            // Without extents to report, the first inked pixel settles the answer.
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
    // Both 32-bit ARGB formats keep alpha where qAlpha reads it; any other format is converted
    // first.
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
    // left starts past the last column so the first inked row sets it.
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
    // QRect from two points includes both corners: one inked pixel at (3,5) gives a 1×1 rectangle.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace InkImages
