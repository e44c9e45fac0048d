/*
 * Draws template tiles for every card and keeps them in one process-wide cache, with a two-thread
 * pool. A Source wraps one preview and shrinks it once, on whichever worker first needs it;
 * source() hands out the same Source while some request still holds it and the preview is
 * unchanged. key() spells out everything that changes the drawing, so equal keys share a tile.
 * render runs renderNow on the pool, then stores a non-null result in tiles_ from the application
 * object's thread and passes it on.
 */
#include "panels/templates/TemplateTileCache.h"

#include "document/DocumentJson.h"
#include "imaging/pipeline/PoolLifetime.h"
#include "imaging/render/CompositionRenderer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Enough pixels for a 2x tile; the compositor never has to shrink a
// full preview for every one of the fourteen tiles.
constexpr int sourceLongEdge = 360;
// Fourteen templates for a handful of photos and sizes.
constexpr int cacheTiles = 160;

QString sampleTitle(AppLanguage::Code language)
{
    // Any code other than zh and fr falls through to the English title.
    switch (language) {
    case AppLanguage::zh:
        return QStringLiteral("片刻");
    case AppLanguage::fr:
        return QStringLiteral("Un instant");
    case AppLanguage::en:
        break;
    }
    return QStringLiteral("A moment");
}

// Empty shown title and caption layers get sample words, so the templates
// that use them show what they are for.
FrameSettings withSampleTexts(FrameSettings settings, AppLanguage::Code language)
{
    // Layers past the settings' count are skipped; only visible layers with empty text are filled.
    const auto fill = [&](int index, const QString& sample) {
        if (index < settings.layers.size() && settings.layers[index].visible && settings.layers[index].text.isEmpty())
            settings.layers[index].text = sample;
    };
    fill(LayerIndex::title, sampleTitle(language));
    fill(LayerIndex::caption, QStringLiteral("KESTRUNE"));
    return settings;
}

} // namespace

class TemplateTileCache::Source {
public:
    explicit Source(QImage preview)
        : key_(preview.cacheKey())
        , preview_(std::move(preview))
    {
    }

    qint64 key() const { return key_; }

    // Shrunk on first use, by whichever worker gets there first.
    const QImage& image()
    {
        // call_once makes a second worker wait for the first one's shrink instead of shrinking
        // again.
        std::call_once(once_, [this] {
            const int longEdge = std::max(preview_.width(), preview_.height());
            // A 1200 by 800 preview becomes 360 by 240; one whose long edge is 360 or less is kept
            // as it is.
            small_ = longEdge > sourceLongEdge
                         ? preview_.scaled(preview_.size().scaled(sourceLongEdge, sourceLongEdge, Qt::KeepAspectRatio),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         : preview_;
            // Drops the full preview once the small copy exists.
            preview_ = QImage();
        });
        return small_;
    }

private:
    const qint64 key_;
    QImage preview_;
    QImage small_;
    std::once_flag once_;
};

TemplateTileCache& TemplateTileCache::shared()
{
    static TemplateTileCache cache;
    // The static's initializer runs once, registering the pool with PoolLifetime on the first call
    // to shared.
    static const bool stopsWithTheApplication = [] {
        PoolLifetime::stopWithTheApplication(&cache.pool_);
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return cache;
}

TemplateTileCache::TemplateTileCache()
    : tiles_(cacheTiles)
{
    pool_.setMaxThreadCount(2);
}

TemplateTileCache::~TemplateTileCache()
{
    pool_.waitForDone();
}

std::shared_ptr<TemplateTileCache::Source> TemplateTileCache::source(const QImage& preview)
{
    // The weak pointer reuses a Source only while a request still owns it; otherwise a new one is
    // made and shrunk afresh.
    if (auto last = lastSource_.lock(); last && lastSourceKey_ == preview.cacheKey())
        return last;
    auto made = std::make_shared<Source>(preview);
    lastSource_ = made;
    lastSourceKey_ = preview.cacheKey();
    return made;
}

QByteArray TemplateTileCache::key(const Request& request)
{
    // What a hidden layer holds draws nothing: it is left out of the key.
    FrameSettings drawn = request.settings;
    // Hidden layers become default layers keeping only their id, so editing hidden text leaves the
    // key alone.
    for (TextLayer& layer : drawn.layers) {
        if (layer.visible)
            continue;
        TextLayer blank;
        blank.id = layer.id;
        layer = std::move(blank);
    }
    QByteArray key;
    // If encoding yields nothing, the key holds only the parts that follow.
    if (const auto json = DocumentJson::encodeSettings(drawn))
        key = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    key += '|' + QByteArray::number(request.source ? request.source->key() : 0);
    key += '|' + QByteArray::number(request.item.width) + 'x' + QByteArray::number(request.item.height);
    // Ten significant digits: 80 by 53.333… reads "80x53.33333333".
    key += '|' + QByteArray::number(request.size.width(), 'g', 10) + 'x'
           + QByteArray::number(request.size.height(), 'g', 10);
    key += '@' + QByteArray::number(request.pixelRatio, 'g', 6);
    key += '|' + QByteArray::number(static_cast<int>(request.language));
    return key;
}

QImage TemplateTileCache::find(const QByteArray& key) const
{
    const QImage* tile = tiles_.object(key);
    // Copied out, since the cache owns the stored image and may evict it later.
    return tile ? *tile : QImage();
}

QFuture<QImage> TemplateTileCache::render(const Request& request)
{
    ++renders_;
    const QByteArray tileKey = key(request);
    // The request is captured by value, so the worker keeps its Source alive.
    return QtConcurrent::run(&pool_, [request] { return renderNow(request); })
        .then(QCoreApplication::instance(), [this, tileKey](QImage tile) {
            if (!tile.isNull())
                tiles_.insert(tileKey, new QImage(tile), 1);
            return tile;
        });
}

QImage TemplateTileCache::renderNow(const Request& request)
{
    if (!request.source || request.size.isEmpty())
        return {};
    const QImage& photo = request.source->image();
    if (photo.isNull())
        return {};
    // Rounded up to whole device pixels: 80 by 53.33 at ratio 2 gives 160 by 107.
    const QSize pixels(static_cast<int>(std::ceil(request.size.width() * request.pixelRatio)),
                       static_cast<int>(std::ceil(request.size.height() * request.pixelRatio)));
    QImage tile(pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so anything the composition leaves unpainted shows the card's muted
    // fill.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(request.pixelRatio, request.pixelRatio);
    CompositionRenderer::draw(painter, request.item, withSampleTexts(request.settings, request.language), request.size,
                              photo);
    painter.end();
    // The image then reports its logical size to painters.
    tile.setDevicePixelRatio(request.pixelRatio);
    return tile;
}

void TemplateTileCache::clear()
{
    // Drops the tiles only; the last Source stays while requests hold it.
    tiles_.clear();
}

void TemplateTileCache::waitForIdle()
{
    // Blocks until the pool's running and queued renders are done.
    pool_.waitForDone();
}
