#include "signature/InkDrawing.h"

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

QList<InkCurve::Piece> curveOf(const InkStroke& stroke)
{
    QList<QPointF> points;
    QList<double> forces;
    points.reserve(stroke.points.size());
    forces.reserve(stroke.points.size());
    for (const InkPoint& point : stroke.points) {
        points.append(point.position);
        forces.append(std::clamp(point.force, 0.0, 1.0));
    }
    return InkCurve::pieces(points, forces);
}

// Device pixels per reference unit under the painter's transform.
double deviceScale(const QPainter& painter)
{
    return std::max(std::sqrt(std::abs(painter.deviceTransform().determinant())), 1e-6);
}

// Appends `polygon` to a winding-filled path, turned the same way as every
// other piece so that overlapping pieces add up and never cancel out.
void addClockwise(QPainterPath& path, QPolygonF polygon)
{
    double area = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area > 0)
        std::reverse(polygon.begin(), polygon.end());
    path.addPolygon(polygon);
    path.closeSubpath();
}

// A disc as a polygon fine enough that its edge strays less than a tenth of
// a device pixel from the circle.
void addDisc(QPainterPath& path, QPointF centre, double radius, double scale)
{
    const int sides = std::clamp(int(std::ceil(M_PI * std::sqrt(radius * scale / 0.1))), 8, 128);
    QPolygonF disc;
    disc.reserve(sides);
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides;
        disc << centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    }
    addClockwise(path, disc);
}

// A constant-width stroke along the smooth curve, drawn as one path so a
// see-through ink never darkens where the stroke crosses itself.
void paintPath(QPainter& painter, const InkStroke& stroke, const QBrush& brush, double width,
               Qt::PenCapStyle cap)
{
    const QList<InkCurve::Piece> pieces = curveOf(stroke);
    if (pieces.isEmpty()) {
        // A tap, or a press that never moved, leaves a dot as wide as the pen.
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawEllipse(stroke.points.first().position, width / 2, width / 2);
        return;
    }
    painter.setPen(QPen(brush, width, Qt::SolidLine, cap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(InkCurve::path(pieces));
}

QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 1e-12 ? v / length : QPointF();
}

QPointF leftNormal(QPointF direction)
{
    return {-direction.y(), direction.x()};
}

// Samples of the curve with the pen's radius at each, none repeated.
struct Rim {
    QList<QPointF> points;
    QList<double> radii;
};

// The fountain pen: its width follows the force, flowing smoothly along the
// curve. Its outline is a band along the samples, cut where the line turns
// so sharply that the band's inner edge would fold back on itself; a disc
// rounds each such turn and both ends. Bands and discs turn the same way and
// are filled at once with the winding rule, so they add up and never cancel.
void paintFountain(QPainter& painter, const InkStroke& stroke)
{
    auto radiusAt = [&](double force) { return stroke.width * (0.35 + 0.85 * std::clamp(force, 0.0, 1.0)) / 2; };
    const double scale = deviceScale(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stroke.color);
    Rim rim;
    for (const InkCurve::Sample& sample : InkCurve::samples(curveOf(stroke), 1.5 / scale)) {
        if (!rim.points.isEmpty() && std::hypot(sample.position.x() - rim.points.last().x(),
                                                sample.position.y() - rim.points.last().y()) < 1e-9)
            continue;
        rim.points.append(sample.position);
        rim.radii.append(radiusAt(sample.force));
    }
    const qsizetype n = rim.points.size();
    if (n < 2) {
        const double r = radiusAt(stroke.points.first().force);
        painter.drawEllipse(stroke.points.first().position, r, r);
        return;
    }
    QList<QPointF> directions;
    QList<double> lengths;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF delta = rim.points[i + 1] - rim.points[i];
        lengths.append(std::hypot(delta.x(), delta.y()));
        directions.append(delta / lengths.last());
    }
    // A turn is sharp when the band's inner edge would move backwards there.
    auto sharp = [&](qsizetype i) {
        const QPointF a = directions[i - 1], b = directions[i];
        const double angle = std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
        const double shift = 2 * rim.radii[i] * std::tan(std::min(std::abs(angle) / 2, 1.5));
        return std::abs(angle) > 0.25 || shift > 0.5 * std::min(lengths[i - 1], lengths[i]);
    };

    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    QPolygonF left, right;
    auto edge = [&](qsizetype i, QPointF normal) {
        left.append(rim.points[i] + normal * rim.radii[i]);
        right.append(rim.points[i] - normal * rim.radii[i]);
    };
    auto closeBand = [&] {
        QPolygonF band = left;
        std::reverse(right.begin(), right.end());
        band += right;
        outline.addPolygon(band);
        outline.closeSubpath();
        left.clear();
        right.clear();
    };
    addDisc(outline, rim.points.first(), rim.radii.first(), scale);
    edge(0, leftNormal(directions.first()));
    for (qsizetype i = 1; i + 1 < n; ++i) {
        if (sharp(i)) {
            edge(i, leftNormal(directions[i - 1]));
            closeBand();
            addDisc(outline, rim.points[i], rim.radii[i], scale);
            edge(i, leftNormal(directions[i]));
        } else {
            edge(i, unit(leftNormal(directions[i - 1]) + leftNormal(directions[i])));
        }
    }
    edge(n - 1, leftNormal(directions.last()));
    closeBand();
    addDisc(outline, rim.points.last(), rim.radii.last(), scale);
    painter.drawPath(outline);
}

} // namespace

QRectF InkStroke::bounds() const
{
    if (points.isEmpty())
        return {};
    QRectF line = InkCurve::bounds(curveOf(*this));
    if (line.isNull())
        line = QRectF(points.first().position, QSizeF(0, 0));
    // The widest pen (the marker) reaches its whole width from the line.
    const double reach = width * 1.25 + 1;
    return line.adjusted(-reach, -reach, reach, reach);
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
