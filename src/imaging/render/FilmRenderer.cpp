#include "imaging/render/FilmRenderer.h"

#include "core/FilmStockCatalog.h"
#include "core/Graphemes.h"
#include "core/TextLines.h"
#include "imaging/render/FilmLayout.h"
#include "imaging/render/FontFaces.h"
#include "imaging/render/ImageDrawing.h"
#include "imaging/render/RingFill.h"
#include "imaging/render/SoftShadow.h"
#include "imaging/render/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double wobble = 0.018;     // mm of film
constexpr int gatePointsPerSide = 48;
constexpr int grainSpecks = 160;
constexpr QSizeF grainSpeck{0.018, 0.06};
constexpr int edgeTextLength = 40;   // user-perceived characters
constexpr double edgeLetterSpacing = 0.02;
constexpr double edgeGlowBlur = 0.035; // mm of film
constexpr double edgeGlowAlpha = 0.16;

struct FilmColours {
    QColor base;
    QColor grain;
    QColor edge;
    QColor glow;
};

FilmColours colours(bool light)
{
    const QColor edge = light ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor::fromRgbF(0.77f, 0.65f, 0.38f, 0.92f);
    QColor glow = edge;
    glow.setAlphaF(edgeGlowAlpha);
    if (light)
        return {QColor::fromRgbF(0.92f, 0.92f, 0.92f), QColor::fromRgbF(0, 0, 0, 0.035f), edge, glow};
    return {QColor::fromRgbF(0.026f, 0.024f, 0.022f), QColor::fromRgbF(1, 1, 1, 0.035f), edge, glow};
}

// What drawing the strip needs. Paths are built in film millimetres and mapped to the canvas before
// drawing: the raster engine flattens curves and fills far faster in canvas
// pixels than under a large painter scale.
struct Strip {
    const FilmLayout& layout;
    const FilmOptions& film;
    FilmColours colours;
    QTransform toCanvas; // millimetres of the unrotated strip to canvas pixels
    double glowBlur;     // device pixels
};

QTransform stripTransform(const FilmLayout& L)
{
    QTransform t = QTransform::fromTranslate(L.origin.x(), L.origin.y()).scale(L.unit, L.unit);
    if (L.rotated)
        t.translate(L.filmWidth, 0).rotate(90);
    return t;
}

// `a` less `b`: up to four rectangles.
std::vector<QRectF> subtracted(const QRectF& a, const QRectF& b)
{
    const QRectF overlap = a.intersected(b);
    if (overlap.isEmpty())
        return {a};
    std::vector<QRectF> parts;
    const auto add = [&](const QRectF& r) {
        if (r.width() > 0 && r.height() > 0)
            parts.push_back(r);
    };
    add(QRectF(a.left(), a.top(), a.width(), overlap.top() - a.top()));
    add(QRectF(a.left(), overlap.bottom(), a.width(), a.bottom() - overlap.bottom()));
    add(QRectF(a.left(), overlap.top(), overlap.left() - a.left(), overlap.height()));
    add(QRectF(overlap.right(), overlap.top(), a.right() - overlap.right(), overlap.height()));
    return parts;
}

// The same 160 specks on every frame, only on the rebate (outside the gate).
void drawGrain(QPainter& painter, const Strip& strip)
{
    const FilmLayout& L = strip.layout;
    QPainterPath specks;
    specks.setFillRule(Qt::WindingFill);
    for (int k = 0; k < grainSpecks; ++k) {
        const QPointF at(L.pitch * ((137 * k) % 997) / 997.0, L.filmWidth * ((349 * k) % 991) / 991.0);
        for (const QRectF& part : subtracted(QRectF(at, grainSpeck), L.gate))
            specks.addRect(part);
    }
    painter.fillPath(strip.toCanvas.map(specks), strip.colours.grain);
}

// One perforation hole with its top-left corner at the origin, in film
// millimetres: the hole, then its outline (grey 0.72, alpha 0.25, 0.035 mm)
// as the band between the hole grown and shrunk by half the line width, which
// is exactly the stroke of a rounded rectangle. Every drawing thread shares
// it, so nothing may ask its paths for their lazily cached bounds.
struct HoleShape {
    QPainterPath hole;
    QPainterPath outline;
    QRectF holeBox; // the hole's own rectangle
    QRectF bounds;  // the hole with its outline
};

const HoleShape& holeShape()
{
    static const HoleShape shape = [] {
        constexpr double along = 1.981;
        constexpr double across = 2.794;
        constexpr double corner = 0.51;
        constexpr double half = 0.035 / 2;
        const QRectF hole(0, 0, along, across);
        HoleShape result;
        result.hole.addRoundedRect(hole, corner, corner);
        result.outline.setFillRule(Qt::OddEvenFill);
        result.outline.addRoundedRect(hole.adjusted(-half, -half, half, half), corner + half, corner + half);
        result.outline.addRoundedRect(hole.adjusted(half, half, -half, -half), corner - half, corner - half);
        result.holeBox = hole;
        result.bounds = hole.adjusted(-half, -half, half, half);
        return result;
    }();
    return shape;
}

void fillHole(QPainter& painter, const QTransform& transform)
{
    painter.fillPath(transform.map(holeShape().hole), QColor::fromRgbF(0.99f, 0.99f, 0.99f));
    painter.fillPath(transform.map(holeShape().outline), QColor::fromRgbF(0.72f, 0.72f, 0.72f, 0.25f));
}

// Large holes are drawn once into a small image and copied to each place,
// snapped to whole device pixels (invisible at that size); sixteen
// antialiased path fills cost a millisecond or two per frame.
constexpr double spriteFromPixels = 24;

void drawPerforations(QPainter& painter, const Strip& strip)
{
    constexpr double edgeInset = 1.85;
    constexpr double holeSpacing = 4.75;
    constexpr double holeRow = 33.25; // first to last hole centre
    const FilmLayout& L = strip.layout;
    const HoleShape& shape = holeShape();
    QList<QPointF> corners;
    for (int k = 0; k < 8; ++k) {
        const double left = (L.pitch - holeRow) / 2 + holeSpacing * k - shape.holeBox.width() / 2;
        corners.append(QPointF(left, edgeInset));
        corners.append(QPointF(left, L.filmWidth - edgeInset - shape.holeBox.height()));
    }

    const QTransform toDevice = strip.toCanvas * painter.deviceTransform();
    const QTransform linear(toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(), 0, 0);
    const QRectF spriteBounds = linear.mapRect(shape.bounds);
    if (std::min(spriteBounds.width(), spriteBounds.height()) < spriteFromPixels) {
        for (QPointF corner : corners)
            fillHole(painter, QTransform::fromTranslate(corner.x(), corner.y()) * strip.toCanvas);
        return;
    }
    const QPointF spriteOrigin = spriteBounds.topLeft() - QPointF(1, 1);
    QImage sprite(QSize(int(std::ceil(spriteBounds.width())) + 2, int(std::ceil(spriteBounds.height())) + 2),
                  QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter spritePainter(&sprite);
        spritePainter.setRenderHints(painter.renderHints());
        fillHole(spritePainter, linear * QTransform::fromTranslate(-spriteOrigin.x(), -spriteOrigin.y()));
    }
    const double ratio = painter.device()->devicePixelRatioF();
    painter.save();
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (QPointF corner : corners)
        painter.drawImage((toDevice.map(corner) + spriteOrigin).toPoint(), sprite);
    painter.restore();
}

QFont edgeFont(double size)
{
    return FontFaces::font(FontFaces::Face::mono, size, QFont::DemiBold);
}

// Plans the edge print: texts cut to 40 characters on one line and shrunk to
// their maximum width (never grown).
class EdgePlan {
public:
    FilmRenderer::EdgePrint print;

    void text(const QString& text, double size, double maxWidth, QPointF topLeft)
    {
        const QString line = TextLines::oneLine(Graphemes::first(text, edgeTextLength));
        if (line.isEmpty())
            return;
        const double measured = TextBlock(line, edgeFont(size)).size().width();
        if (measured > maxWidth)
            size *= maxWidth / measured;
        print.texts.append({line, size, topLeft});
    }

    void arrow(QPointF a, QPointF b, QPointF c) { print.arrows.append(QPolygonF({a, b, c})); }
};

QString bottomText(const FilmOptions& film, const QString& fallback)
{
    const QString custom = film.bottomLabel.value_or(QString()).trimmed();
    return custom.isEmpty() ? fallback : custom;
}

QString topLabel(const FilmOptions& film)
{
    return FilmStockCatalog::printableLabel(film.topLabel, film.stock);
}

void plan35(EdgePlan& plan, const FilmOptions& film, int n, const FilmFormatSpec& format)
{
    const double p = format.pitch;
    const double f = format.filmWidth;
    const QString number = QString::number(n);
    if (film.showsNumber)
        plan.text(number, 1.25, 3, QPointF(1.3, 0.18));
    plan.arrow(QPointF(4.62, 0.388), QPointF(5.1, 0.7), QPointF(4.62, 1.012));
    plan.text(topLabel(film), 1.1, p - 8, QPointF(6.1, 0.2));
    if (!film.showsNumber)
        return;
    plan.text(number, 1.1, 3, QPointF(3, f - 1.4));
    plan.text(bottomText(film, number + QLatin1Char('A')), 1.1, std::max(p / 2 - 3, 4.0), QPointF(p / 2 - 1.3, f - 1.4));
    plan.arrow(QPointF(p - 4.48, f - 1.092), QPointF(p - 4, f - 0.78), QPointF(p - 4.48, f - 0.468));
}

// Roll film printed in the Kodak manner numbers its edge on two scales.
bool kodakStyle(const QString& stock)
{
    const QString marking = FilmStockCatalog::printableLabel(std::nullopt, stock).toUpper();
    return stock.toUpper().startsWith(QLatin1String("KODAK")) || marking.startsWith(QLatin1String("KODAK"))
           || marking.startsWith(QLatin1String("EASTMAN"));
}

void planMedium(EdgePlan& plan, const FilmOptions& film, int n, const FilmFormatSpec& format)
{
    const double p = format.pitch;
    const double f = format.filmWidth;
    const int framesPerRoll = format.maxFrameNumber;
    const bool kodak = kodakStyle(film.stock);
    const int a = kodak ? 41 + 16 * (n - 1) / framesPerRoll : n;
    const int b = kodak ? 1 + 12 * (n - 1) / framesPerRoll : n;
    plan.text(topLabel(film), 0.98, 0.53 * p, QPointF(1.7, 0.72));
    if (film.showsNumber) {
        plan.text(QString::number(a), 1.22, 4, QPointF(0.74 * p, 0.6));
        plan.text(QString::number(b), 1.22, 4, QPointF(0.23 * p, f - 1.93));
        if (kodak)
            plan.arrow(QPointF(0.7 * p - 0.65, f - 1.6525), QPointF(0.7 * p, f - 1.23), QPointF(0.7 * p - 0.65, f - 0.8075));
    }
    plan.text(bottomText(film, QStringLiteral("120")), 0.93, 7.2, QPointF(p - 8.8, f - 1.86));
}

// Each text with a faint glow of its own colour; arrows without.
void drawEdgePrint(QPainter& painter, const Strip& strip)
{
    const FilmRenderer::EdgePrint print = FilmRenderer::edgePrint(strip.film, strip.layout.format);
    for (const QPolygonF& arrow : print.arrows) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(arrow);
        path.closeSubpath();
        painter.fillPath(strip.toCanvas.map(path), strip.colours.edge);
    }
    painter.save();
    painter.setTransform(strip.toCanvas, true);
    for (const FilmRenderer::EdgeText& text : print.texts) {
        QFont font = edgeFont(text.size);
        font.setLetterSpacing(QFont::AbsoluteSpacing, edgeLetterSpacing);
        const TextBlock block(text.text, font);
        const QRectF box(text.topLeft, block.size());
        SoftShadow::paint(painter, block.inkBounds(box), QPointF(), strip.glowBlur, strip.colours.glow,
                          [&](QPainter& layer) { block.draw(layer, box, strip.colours.edge); });
        block.draw(painter, box, strip.colours.edge);
    }
    painter.restore();
}

void drawStrip(QPainter& painter, const Strip& strip)
{
    const FilmLayout& L = strip.layout;
    // The strip's own base is the colour the canvas was just filled with.
    drawGrain(painter, strip);
    if (L.format == FilmFormat::mm35 && strip.film.perforations)
        drawPerforations(painter, strip);
    drawEdgePrint(painter, strip);
}

// The photo fills the gate rectangle, then film base covers what lies
// outside the wobbly outline: its edge stays antialiased, which a clip path
// would not be, and no offscreen layer is needed.
void drawPhoto(QPainter& painter, const FilmLayout& L, const QImage& photo, const QColor& base)
{
    ImageDrawing::draw(painter, photo, ImageDrawing::aspectFill(photo.size(), L.photoRect), L.photoRect);
    const double amplitude = wobble * L.unit;
    const double reach = amplitude + 1 / std::max(SoftShadow::deviceScale(painter), 1e-9);
    RingFill::fill(painter, L.photoRect.adjusted(-reach, -reach, reach, reach),
                   FilmRenderer::gate(L.photoRect, L.unit).toFillPolygon(),
                   L.photoRect.adjusted(amplitude, amplitude, -amplitude, -amplitude), base);
}

// Film base over the canvas, except well inside `gate` (when given), which an
// opaque photo covers anyway: a third of the pixel work of a film frame.
void fillBase(QPainter& painter, const QRectF& canvas, const QRectF& gate, const QColor& base)
{
    const double margin = 1 / std::max(SoftShadow::deviceScale(painter), 1e-9);
    const QRectF covered = gate.adjusted(margin, margin, -margin, -margin);
    if (covered.isEmpty()) {
        painter.fillRect(canvas, base);
        return;
    }
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(canvas);
    outside.addRect(covered);
    painter.fillPath(outside, base);
}

} // namespace

namespace FilmRenderer {

QPainterPath gate(const QRectF& rect, double unit)
{
    QPainterPath path;
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < gatePointsPerSide; ++i) {
            const double t = double(i) / gatePointsPerSide;
            const double d = std::sin(double(7 * side + 13 * i)) * wobble * unit;
            QPointF point;
            switch (side) {
            case 0:
                point = QPointF(rect.left() + t * rect.width(), rect.top() + d);
                break;
            case 1:
                point = QPointF(rect.right() + d, rect.top() + t * rect.height());
                break;
            case 2:
                point = QPointF(rect.right() - t * rect.width(), rect.bottom() + d);
                break;
            default:
                point = QPointF(rect.left() + d, rect.bottom() - t * rect.height());
                break;
            }
            if (side == 0 && i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

EdgePrint edgePrint(const FilmOptions& film, FilmFormat format)
{
    const FilmFormatSpec& sizes = spec(format);
    const int n = std::clamp(film.number, 1, sizes.maxFrameNumber);
    EdgePlan plan;
    if (format == FilmFormat::mm35)
        plan35(plan, film, n, sizes);
    else
        planMedium(plan, film, n, sizes);
    return plan.print;
}

void draw(QPainter& painter, const PhotoItem& item, const FrameSettings& settings, QSizeF size, const QImage& photo)
{
    const FilmLayout layout(item, settings, size);
    const FilmOptions film = settings.filmOrDefault();
    const Strip strip{layout, film, colours(film.light), stripTransform(layout),
                      edgeGlowBlur * layout.unit * SoftShadow::deviceScale(painter)};
    const bool photoCoversGate = !photo.isNull() && !photo.hasAlphaChannel();
    fillBase(painter, QRectF(QPointF(0, 0), size), photoCoversGate ? layout.photoRect : QRectF(), strip.colours.base);
    drawStrip(painter, strip);
    drawPhoto(painter, layout, photo, strip.colours.base);
}

} // namespace FilmRenderer
