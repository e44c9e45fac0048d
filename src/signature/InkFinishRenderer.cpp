#include "signature/InkFinishRenderer.h"

#include "imaging/render/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace InkFinishRenderer {

namespace {

// The strokes' coverage over the part of the output they can reach: only its
// alpha matters. An earlier signature's bitmap is never part of it, so a
// finish applies to strokes alone.
struct StrokeMask {
    QImage image;  // tight around the ink; null when the strokes leave none
    QPoint origin; // where `image` sits in the output
    QRect area() const { return QRect(origin, image.size()); }
};

QPointF outputScale(QSize output, QSizeF referenceSize)
{
    return {output.width() / std::max(referenceSize.width(), 1.0),
            output.height() / std::max(referenceSize.height(), 1.0)};
}

StrokeMask strokeMask(const InkDrawing& drawing, QSizeF referenceSize, QSize output)
{
    QRectF reach;
    for (const InkStroke& stroke : drawing.strokes)
        if (!stroke.erases)
            reach |= stroke.bounds();
    const QPointF scale = outputScale(output, referenceSize);
    const QRect area = QRectF(reach.x() * scale.x(), reach.y() * scale.y(), reach.width() * scale.x(),
                              reach.height() * scale.y())
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1)
                           .intersected(QRect(QPoint(0, 0), output));
    if (reach.isEmpty() || area.isEmpty())
        return {};
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.translate(-area.topLeft());
        painter.scale(scale.x(), scale.y());
        // An eraser clears only what was drawn before it, as on the canvas.
        for (const InkStroke& stroke : drawing.strokes)
            InkDrawing::paintStroke(painter, stroke);
    }
    const QRect ink = InkImages::opaqueBounds(mask);
    if (ink.isEmpty())
        return {};
    return {ink == mask.rect() ? mask : mask.copy(ink), area.topLeft() + ink.topLeft()};
}

// The earlier signature with every eraser stroke cleared from it, at the
// output's size; null when none is left.
QImage erasedBase(const InkDrawing& drawing, QSizeF referenceSize, QSize output)
{
    if (drawing.base.isNull())
        return {};
    QImage base = drawing.base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&base);
        painter.scale(base.width() / std::max(referenceSize.width(), 1.0),
                      base.height() / std::max(referenceSize.height(), 1.0));
        for (const InkStroke& stroke : drawing.strokes)
            if (stroke.erases)
                InkDrawing::paintStroke(painter, stroke);
    }
    if (InkImages::isBlank(base))
        return {};
    return base.size() == output ? base
                                 : base.scaled(output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage transparentImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Keeps `layer` only where the mask has ink, with the mask's alpha; both
// cover the same area.
void cutToMask(QImage& layer, const QImage& mask)
{
    QPainter painter(&layer);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
}

void fillRainbow(QPainter& painter, QSizeF size)
{
    static const std::array<QColor, 7> colors{
        QColor::fromRgbF(1, 0.38f, 0.62f), QColor::fromRgbF(1, 0.64f, 0.25f), QColor::fromRgbF(1, 0.88f, 0.25f),
        QColor::fromRgbF(0.35f, 0.88f, 0.61f), QColor::fromRgbF(0.28f, 0.72f, 1), QColor::fromRgbF(0.69f, 0.44f, 1),
        QColor::fromRgbF(1, 0.42f, 0.78f)};
    // Bottom-left to top-right, so the colour depends on where ink lies on the
    // frame, not on the stroke's own extent.
    QLinearGradient gradient(QPointF(0, size.height()), QPointF(size.width(), 0));
    for (size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(double(i) / 6, colors[i]);
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

// The finish's colour over the mask's area, cut to the ink. The gradient
// spans the whole output, so it is laid out in output coordinates.
QImage baseLayer(const StrokeMask& mask, QSize output, HandwritingFinish finish, const QColor& ink)
{
    QImage base = transparentImage(mask.image.size());
    {
        QPainter painter(&base);
        if (finish == HandwritingFinish::rainbow) {
            painter.translate(-mask.origin);
            painter.setClipRect(mask.area());
            fillRainbow(painter, output);
        } else {
            painter.fillRect(base.rect(), ink);
        }
    }
    cutToMask(base, mask.image);
    return base;
}

// 1100 dots on a fixed integer lattice over the whole output, every 23rd with
// a star; only those lying on ink survive the mask.
QImage sparkleLayer(const StrokeMask& mask, QSize output, double scale)
{
    QImage sparkles = transparentImage(mask.image.size());
    const double w = output.width(), h = output.height();
    const double unit = std::max(scale, 0.8);
    const double arm = std::max(13 * scale, 4.0);
    const double shortArm = 0.55 * arm;
    const double line1 = std::max(1.8 * scale, 1.0);
    const double line2 = std::max(scale, 0.7);
    const QRectF reach = QRectF(mask.area()).adjusted(-arm, -arm, arm, arm);
    {
        QPainter painter(&sparkles);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-mask.origin);
        const QColor star = QColor::fromRgbF(1, 1, 1, 0.98f);
        for (unsigned i = 0; i < 1100; ++i) {
            const double x = double((83 * i) % 997) / 997 * w;
            const double y = double((191 * i) % 991) / 991 * h;
            // Only sparkles that can touch ink survive the mask.
            if (!reach.contains(QPointF(x, y)))
                continue;
            const double d = unit * (double(i % 6) + 1.2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(1, 1, 1, float(0.5 + 0.12 * double(i % 5))));
            painter.drawEllipse(QRectF(x - d / 2, y - d / 2, d, d));
            if (i % 23 != 0)
                continue;
            QPainterPath cross;
            cross.moveTo(x - arm, y);
            cross.lineTo(x + arm, y);
            cross.moveTo(x, y - arm);
            cross.lineTo(x, y + arm);
            painter.strokePath(cross, QPen(star, line1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            QPainterPath diagonal;
            diagonal.moveTo(x - shortArm, y - shortArm);
            diagonal.lineTo(x + shortArm, y + shortArm);
            diagonal.moveTo(x - shortArm, y + shortArm);
            diagonal.lineTo(x + shortArm, y - shortArm);
            painter.strokePath(diagonal, QPen(star, line2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        }
    }
    cutToMask(sparkles, mask.image);
    return sparkles;
}

// The ink with an ink-coloured and a white glow, then the sparkles, painted
// over what `painter` already holds. The painter's origin is the mask's.
void paintGlitter(QPainter& painter, const StrokeMask& mask, const QImage& base, QSize output,
                  const QColor& ink, double scale)
{
    // The glows are blurred over the ink's bounds plus their reach only.
    const QRectF inkBounds(QPointF(0, 0), base.size());
    const QImage sparkles = sparkleLayer(mask, output, scale);
    auto drawBase = [&](QPainter& p) { p.drawImage(0, 0, base); };

    QColor glow = ink;
    glow.setAlphaF(0.95f);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    SoftShadow::paint(painter, inkBounds, {}, std::max(34 * scale, 10.0), glow, drawBase);
    drawBase(painter);

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(0.88);
    SoftShadow::paint(painter, inkBounds, {}, std::max(12 * scale, 4.0), QColor::fromRgbF(1, 1, 1, 0.72f),
                      drawBase);
    drawBase(painter);

    painter.setOpacity(1);
    drawBase(painter);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.drawImage(0, 0, sparkles);
}

} // namespace

QImage effectImage(const InkDrawing& drawing, HandwritingFinish finish, const QColor& ink, QSizeF referenceSize,
                   double scale)
{
    if (drawing.isEmpty())
        return {};
    const QSize output(std::max(1, int(std::lround(referenceSize.width() * scale))),
                       std::max(1, int(std::lround(referenceSize.height() * scale))));
    const StrokeMask mask = strokeMask(drawing, referenceSize, output);
    // An earlier signature kept as a bitmap keeps its pixels under any finish.
    const QImage earlier = erasedBase(drawing, referenceSize, output);
    if (mask.image.isNull())
        return earlier;
    QImage result = earlier.isNull() ? transparentImage(output) : earlier;
    QColor opaqueInk = ink;
    opaqueInk.setAlphaF(1);
    const QImage base = baseLayer(mask, output, finish, opaqueInk);
    QPainter painter(&result);
    painter.translate(mask.origin);
    if (finish == HandwritingFinish::glitter)
        paintGlitter(painter, mask, base, output, opaqueInk, scale);
    else
        painter.drawImage(0, 0, base);
    painter.end();
    return result;
}

QImage rendered(const InkDrawing& drawing, HandwritingFinish finish, const QColor& ink, QSizeF referenceSize)
{
    if (finish != HandwritingFinish::color)
        return effectImage(drawing, finish, ink, referenceSize, 1);
    if (drawing.isEmpty())
        return {};
    QImage image = drawing.image(referenceSize, 1);
    return InkImages::isBlank(image) ? QImage() : image;
}

} // namespace InkFinishRenderer
