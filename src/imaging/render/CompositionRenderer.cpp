/*
 * Paints a whole framed composition onto a painter, in canvas units: a backdrop for all but film,
 * then the photo laid out by frame style, then the signature, then each layer in list order,
 * rotated about a centre kept on the canvas. photoRect, photoPlacement, textRect and signatureRect
 * compute the same rectangles that draw and its helpers paint into.
 */
#include "imaging/render/CompositionRenderer.h"

#include "core/FrameGeometry.h"
#include "imaging/render/FilmLayout.h"
#include "imaging/render/FilmRenderer.h"
#include "imaging/render/FontFaces.h"
#include "imaging/render/ImageDrawing.h"
#include "imaging/render/SoftShadow.h"
#include "imaging/render/TextBlock.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A cinema band is this many times wider than tall, unless the canvas is too short for that.
constexpr double cinemaAspect = 2.39;
constexpr double textMaxWidth = 0.84;  // of the canvas width
constexpr double textMaxHeight = 0.3;  // of the canvas height
// Example: size 0.02 on a 1000-wide canvas gives a 100-wide box.
constexpr double imageWidthFactor = 5; // an image layer is size x 5 of the canvas width
constexpr double minImageAspect = 0.1;
constexpr double cinemaShadowOffset = 0.0012; // of the canvas width, downwards
constexpr double cinemaShadowBlur = 0.004;
constexpr double cinemaShadowAlpha = 0.85;
constexpr double cinemaTravel = 0.45;
constexpr double signatureX = 0.5;
constexpr double signatureY = 0.9;
constexpr double signatureWidth = 0.42;
constexpr double minSignatureAspect = 0.1;
const QString watermarkId = QStringLiteral("watermark");
const QString brandId = QStringLiteral("brand");

// The box of a layer that shows an image (the logo): its width follows the
// layer's size, its height the image's aspect.
QSizeF imageBox(const TextLayer& layer, double width)
{
    const double w = layer.size * width * imageWidthFactor;
    // A missing aspect gives a square; an aspect below 0.1 is raised to it, so the box is at most
    // ten times taller than wide.
    const double aspect = layer.imageAspect ? std::max(*layer.imageAspect, minImageAspect) : 1.0;
    return QSizeF(w, w / aspect);
}

TextBlock measuredText(const TextLayer& layer, QSizeF canvas)
{
    // Text wraps to 84% of the canvas width and stops at 30% of its height.
    return TextBlock(layer.text, CompositionRenderer::font(layer, canvas.width()), textMaxWidth * canvas.width(),
                     textMaxHeight * canvas.height());
}

double radians(const TextLayer& layer)
{
    return qDegreesToRadians(layer.rotation.value_or(0.0));
}

// A box centre at `position` kept so that `half` on either side stays within
// `extent` (the upper bound first, so an oversized box pins to the left or top
// edge).
double keptOnCanvas(double position, double half, double extent)
{
    // Example: position 990, half 50, extent 1000 gives 950. With half 600 it gives 600, so the
    // box starts at the left edge and overflows right.
    return std::max(half, std::min(position, extent - half));
}

// The centre of a box rotated by the layer's angle, kept on the canvas.
QPointF clampedCentre(const TextLayer& layer, QSizeF box, QSizeF canvas)
{
    const double angle = radians(layer);
    const double c = std::abs(std::cos(angle));
    const double s = std::abs(std::sin(angle));
    // Half-extents of the rotated box's axis-aligned bounds; example: a 200 by 100 box at 90
    // degrees gives hx 50, hy 100.
    const double hx = (box.width() * c + box.height() * s) / 2;
    const double hy = (box.width() * s + box.height() * c) / 2;
    return QPointF(keptOnCanvas(layer.x * canvas.width(), hx, canvas.width()),
                   keptOnCanvas(layer.y * canvas.height(), hy, canvas.height()));
}

void fillRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath path;
    path.addRect(rect);
    painter.fillPath(path, color); // fillPath keeps fractional edges antialiased
}

void drawBackground(QPainter& painter, const FrameSettings& settings, const QRectF& canvas, const QImage& background)
{
    // The base colour is always laid down, so a gradient has its start colour under it and a
    // missing background image leaves this colour.
    painter.fillRect(canvas, settings.color.toColor());
    if (settings.background == Backdrop::gradient) {
        QLinearGradient gradient(canvas.topLeft(), canvas.bottomRight());
        gradient.setColorAt(0, settings.color.toColor());
        gradient.setColorAt(1, settings.secondColor.toColor());
        painter.fillRect(canvas, gradient);
    }
    const bool takesImage = settings.background == Backdrop::blur || settings.background == Backdrop::image;
    // The image covers the whole canvas, cropped by aspect fill.
    if (takesImage && !background.isNull())
        ImageDrawing::draw(painter, background, ImageDrawing::aspectFill(background.size(), canvas), canvas);
}

// The photo fills the letterbox band; `y` picks which horizontal slice shows.
QRectF cinemaTarget(const FrameSettings& settings, const QRectF& band, QSizeF photo)
{
    const double pw = photo.width();
    const double ph = photo.height();
    // The scale that makes the photo cover the band; the max with 1 avoids dividing by a zero
    // photo side.
    const double s = std::max(band.width() / std::max(pw, 1.0), band.height() / std::max(ph, 1.0));
    const double dw = pw * s;
    const double dh = ph * s;
    // Example: band 1000 by 418.4, photo 1500 by 1000 gives 1000 by 666.7, overflow (666.7 -
    // 418.4) / 2 = 124.2; y 0.225 gives travel 0.5, so the photo moves up by 62.1.
    const double travel = std::clamp(settings.y / cinemaTravel, -1.0, 1.0);
    const double shift = (dh - band.height()) / 2 * travel;
    return QRectF(band.center().x() - dw / 2, band.center().y() - dh / 2 - shift, dw, dh);
}

void drawCinemaPhoto(QPainter& painter, const FrameSettings& settings, const QRectF& band, const QImage& photo)
{
    // The band is also the clip, so the overflowing rows never show.
    ImageDrawing::draw(painter, photo, cinemaTarget(settings, band, photo.size()), band);
}

void drawFramedPhoto(QPainter& painter, const FrameSettings& settings, QSizeF size, const QRectF& photoRect,
                     const QImage& photo)
{
    if (settings.border > 0) {
        // Capped like the placement, so a wide border never runs off the canvas.
        const double band = FrameGeometry::cappedBorder(settings.border * std::min(size.width(), size.height()), size);
        // The border colour fills the photo rectangle grown by the band, and the photo is drawn
        // over it, leaving only the ring.
        fillRect(painter, photoRect.adjusted(-band, -band, band, band), settings.borderColor.toColor());
    }
    ImageDrawing::draw(painter, photo, photoRect);
}

void drawSignature(QPainter& painter, const FrameSettings& settings, QSizeF size, const QImage& handwriting)
{
    // Both a file in the settings and a decoded image are needed.
    if (handwriting.isNull() || !settings.handwritingFile)
        return;
    ImageDrawing::draw(painter, handwriting, CompositionRenderer::signatureRect(settings, size, handwriting.size()));
}

// Cinema subtitles carry a soft drop shadow, sized in canvas units.
void drawCinemaShadow(QPainter& painter, const TextBlock& text, const QRectF& box, double canvasWidth,
                      double canvasToDevice)
{
    // Offset and blur are fractions of the canvas width, converted to device pixels so they follow
    // the painter's scale.
    const QPointF offset(0, cinemaShadowOffset * canvasWidth * canvasToDevice);
    SoftShadow::paint(painter, text.inkBounds(box), offset, cinemaShadowBlur * canvasWidth * canvasToDevice,
                      QColor::fromRgbF(0, 0, 0, cinemaShadowAlpha),
                      [&](QPainter& layer) { text.draw(layer, box, Qt::black); });
}

void drawLayer(QPainter& painter, const TextLayer& layer, const FrameSettings& settings, QSizeF size,
               const QImage& watermark, double canvasToDevice)
{
    if (!layer.visible)
        return;
    std::optional<TextBlock> text;
    QSizeF box;
    // Any layer with an image file takes the image-sized box, even one that is not the watermark.
    if (layer.imageFile) {
        box = imageBox(layer, size.width());
    } else if (!layer.text.isEmpty()) {
        text = measuredText(layer, size);
        box = text->size();
    } else {
        return;
    }

    const QPointF centre = clampedCentre(layer, box, size);
    painter.save();
    painter.translate(centre);
    painter.rotate(layer.rotation.value_or(0.0));
    const QRectF local(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    // Only the watermark layer draws its image; other image layers, or a watermark whose image is
    // null, draw their text wrapped into the image box.
    if (layer.id == watermarkId && layer.imageFile && !watermark.isNull()) {
        ImageDrawing::draw(painter, watermark, local);
    } else {
        if (!text) // a text in an image-sized box wraps within that box
            text = TextBlock(layer.text, CompositionRenderer::font(layer, size.width()), box.width(), box.height());
        // A text that lays out no lines draws nothing, shadow included.
        if (text->lineCount() > 0) {
            if (settings.style == FrameStyle::cinema)
                drawCinemaShadow(painter, *text, local, size.width(), canvasToDevice);
            text->draw(painter, local, layer.ink.toColor());
        }
    }
    painter.restore();
}

} // namespace

namespace CompositionRenderer {

QRectF photoRect(const PhotoItem& item, const FrameSettings& settings, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    switch (settings.style) {
    case FrameStyle::film:
        return FilmLayout(item, settings, size).photoRect;
    case FrameStyle::cinema: {
        // Example: 1000 by 800 gives a band 418.4 high starting at 190.8; on 1000 by 300 the band
        // is the full canvas height.
        const double h = std::min(W / cinemaAspect, H);
        return QRectF(0, (H - h) / 2, W, h);
    }
    case FrameStyle::simple:
    case FrameStyle::instant:
        break;
    }
    // Simple and instant frames place the photo by scale, offsets and locks, with the border as a
    // fraction of the shorter canvas side.
    return FrameGeometry::photoRect(item.size(), size, settings.scale, settings.x, settings.y, settings.lockX,
                                    settings.lockY, settings.border * std::min(W, H));
}

PhotoPlacement photoPlacement(const PhotoItem& item, const FrameSettings& settings, QSizeF size)
{
    // The first rectangle is where the photo's pixels go, the second the clip; only simple and
    // instant frames show the photo exactly in its rectangle.
    const QRectF rect = photoRect(item, settings, size);
    switch (settings.style) {
    case FrameStyle::film:
        return {ImageDrawing::aspectFill(item.size(), rect), rect};
    case FrameStyle::cinema:
        return {cinemaTarget(settings, rect, item.size()), rect};
    case FrameStyle::simple:
    case FrameStyle::instant:
        break;
    }
    return {rect, rect};
}

QRectF textRect(const TextLayer& layer, QSizeF size)
{
    // The same box and clamped centre drawLayer uses, but without its visibility or empty-text
    // checks, and without rotation.
    const QSizeF box = layer.imageFile ? imageBox(layer, size.width()) : measuredText(layer, size).size();
    const QPointF centre = clampedCentre(layer, box, size);
    return QRectF(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
}

QFont font(const TextLayer& layer, double width)
{
    const double size = layer.size * width;
    // The brand layer is demi-bold; mono and handwritten faces ignore the weight.
    const QFont::Weight weight = layer.id == brandId ? QFont::DemiBold : QFont::Normal;
    const FontFaces::Face face = FontFaces::face(layer.fontStyle);
    switch (face) {
    case FontFaces::Face::mono:
    case FontFaces::Face::handwritten:
        return FontFaces::font(face, size); // these faces come in their regular weight only
    case FontFaces::Face::system:
    case FontFaces::Face::rounded:
    case FontFaces::Face::serif:
        break;
    }
    return FontFaces::font(face, size, weight);
}

QRectF signatureRect(const FrameSettings& settings, QSizeF size, QSize imageSize)
{
    const double W = size.width();
    const double H = size.height();
    // A stored aspect wins over the image's; the max with 1 guards a zero-height image and the
    // floor is 0.1.
    const double aspect = std::max(
        settings.handwritingAspect.value_or(imageSize.width() / std::max(double(imageSize.height()), 1.0)),
        minSignatureAspect);
    // Example: default width 0.42 on a 1000 by 800 canvas with an 800 by 200 image gives 420 by
    // 105, centred at (500, 720).
    const double w = settings.handwritingWidth.value_or(signatureWidth) * W;
    const double h = w / aspect;
    const double cx = keptOnCanvas(settings.handwritingX.value_or(signatureX) * W, w / 2, W);
    const double cy = keptOnCanvas(settings.handwritingY.value_or(signatureY) * H, h / 2, H);
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

void draw(QPainter& painter, const PhotoItem& item, const FrameSettings& settings, QSizeF size, const QImage& photo,
          const QImage& background, const QImage& watermark, const QImage& handwriting)
{
    // Written as a negation so a zero, negative or NaN size all draw nothing.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    const QRectF canvas(QPointF(0, 0), size);
    painter.save();
    // Intersecting keeps any clip the caller had already set.
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const double canvasToDevice = SoftShadow::deviceScale(painter);

    // A film frame starts by covering the whole canvas with film base, so
    // the background would never show: it is not drawn at all.
    if (settings.style != FrameStyle::film)
        drawBackground(painter, settings, canvas, background);
    switch (settings.style) {
    case FrameStyle::film:
        FilmRenderer::draw(painter, item, settings, size, photo);
        break;
    case FrameStyle::cinema:
        drawCinemaPhoto(painter, settings, photoRect(item, settings, size), photo);
        break;
    case FrameStyle::simple:
    case FrameStyle::instant:
        drawFramedPhoto(painter, settings, size, photoRect(item, settings, size), photo);
        break;
    }
    // The signature is painted over the photo and the layers over the signature, each later layer
    // over the earlier ones.
    drawSignature(painter, settings, size, handwriting);
    for (const TextLayer& layer : settings.layers)
        drawLayer(painter, layer, settings, size, watermark, canvasToDevice);
    painter.restore();
}

} // namespace CompositionRenderer
