#include "signature/InkFinishRenderer.h"

#include "imaging/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace InkFinishRenderer {

namespace {

QImage transparentLike(const QImage& mask)
{
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Keeps `layer` only where the mask has ink, with the mask's alpha. Only
// `area` can hold ink; everything outside it is transparent already.
void cutToMask(QImage& layer, const QImage& mask, const QRect& area)
{
    QPainter painter(&layer);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(area.topLeft(), mask, area);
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

QImage baseLayer(const QImage& mask, const QRect& inkArea, HandwritingFinish finish, const QColor& ink)
{
    QImage base = transparentLike(mask);
    {
        QPainter painter(&base);
        painter.setClipRect(inkArea);
        if (finish == HandwritingFinish::rainbow)
            fillRainbow(painter, base.size());
        else
            painter.fillRect(inkArea, ink);
    }
    cutToMask(base, mask, inkArea);
    return base;
}

// 1100 dots on a fixed integer lattice, every 23rd with a star; only those
// lying on ink survive the mask.
QImage sparkleLayer(const QImage& mask, const QRect& inkArea, double scale)
{
    QImage sparkles = transparentLike(mask);
    const double w = sparkles.width(), h = sparkles.height();
    const double unit = std::max(scale, 0.8);
    const double arm = std::max(13 * scale, 4.0);
    const double shortArm = 0.55 * arm;
    const double line1 = std::max(1.8 * scale, 1.0);
    const double line2 = std::max(scale, 0.7);
    {
        QPainter painter(&sparkles);
        painter.setRenderHint(QPainter::Antialiasing);
        // Nothing may land outside the ink's area: the mask below only cuts
        // inside it.
        painter.setClipRect(inkArea);
        for (unsigned i = 0; i < 1100; ++i) {
            const double x = double((83 * i) % 997) / 997 * w;
            const double y = double((191 * i) % 991) / 991 * h;
            const double d = unit * (double(i % 6) + 1.2);
            // Only sparkles that can touch ink survive the mask.
            if (!QRectF(inkArea).adjusted(-arm, -arm, arm, arm).contains(QPointF(x, y)))
                continue;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(1, 1, 1, float(0.5 + 0.12 * double(i % 5))));
            painter.drawEllipse(QRectF(x - d / 2, y - d / 2, d, d));
            if (i % 23 != 0)
                continue;
            const QColor star = QColor::fromRgbF(1, 1, 1, 0.98f);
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
    cutToMask(sparkles, mask, inkArea);
    return sparkles;
}

QImage glitter(const QImage& mask, const QRect& inkArea, const QImage& base, const QColor& ink, double scale)
{
    // The glows are blurred over the ink's bounds plus their reach only.
    const QRectF inkBounds = inkArea;
    const QImage sparkles = sparkleLayer(mask, inkArea, scale);
    QImage result = transparentLike(mask);
    QPainter painter(&result);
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
    painter.end();
    return result;
}

} // namespace

QImage effectImage(const InkDrawing& drawing, HandwritingFinish finish, const QColor& ink, QSizeF referenceSize,
                   double scale)
{
    if (drawing.isEmpty())
        return {};
    const QImage mask = drawing.image(referenceSize, scale);
    const QRect inkArea = InkImages::opaqueBounds(mask);
    if (inkArea.isEmpty())
        return {};
    QColor opaqueInk = ink;
    opaqueInk.setAlphaF(1);
    const QImage base = baseLayer(mask, inkArea, finish, opaqueInk);
    if (finish != HandwritingFinish::glitter)
        return base;
    return glitter(mask, inkArea, base, opaqueInk, scale);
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
