/*
 * Loads SVG symbols from the compiled-in resources and caches each file's bytes by name. It
 * renders tinted square pixmaps and caches them in QPixmapCache by name, device size and colour.
 * paint sizes a render to the rect's smaller side, the device pixel ratio and the painter's scale,
 * then draws it centred.
 */
#include "ui/style/Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

// The resources live in a static library: nothing would pull them into the
// program unless someone refers to them.
static void initResources()
{
    // A function-local static runs the registration once, on the first call; C++ makes its
    // initialisation thread-safe.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// The drawings stroke and fill with "currentColor"; the tint replaces it.
const QByteArray& source(const QString& name)
{
    initResources();
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(resourcePath(name));
        // A missing or unreadable file is cached as empty bytes too, so it is not read again and
        // exists reports false for it.
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

} // namespace

namespace Symbols {

void loadResources()
{
    initResources();
}

bool exists(const QString& name)
{
    return !source(name).isEmpty();
}

QPixmap pixmap(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    // Example: side 16 at ratio 1.5 gives 24 device pixels; the minimum of 1 keeps a tiny side
    // renderable.
    const int devicePixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    // The key includes alpha through HexArgb, because the alpha is applied as opacity, not written
    // into the SVG.
    const QString key = QStringLiteral("symbol:%1:%2:%3").arg(name).arg(devicePixels).arg(color.name(QColor::HexArgb));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QByteArray svg = source(name);
    // HexRgb drops the alpha from the colour text; the painter's opacity below applies it instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap result(devicePixels, devicePixels);
    result.fill(Qt::transparent);
    // An invalid SVG leaves the pixmap transparent, and that empty result is cached as well.
    if (renderer.isValid()) {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter, QRectF(0, 0, devicePixels, devicePixels));
    }
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Scale with the painter's own transform (a pressed button shrinks).
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    // A scale below 1 counts as 1, so a shrinking symbol keeps rendering at its full resolution
    // instead of a smaller one.
    const QPixmap image = pixmap(name, static_cast<int>(std::ceil(side)), color, dpr * std::max(scale, 1.0));
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Drawing the whole pixmap into the logical target lets the painter map its device pixels back
    // onto `side`.
    painter.drawPixmap(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

} // namespace Symbols
