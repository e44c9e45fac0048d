/*
 * Serves plain and blurred thumbnails from a byte-bounded, least-recently-used cache shared by all
 * callers. A request first looks for a finished entry, then for a decode of the same key already
 * running, and only then starts a decode task on the cache's own pool. The task runs the decoder
 * without the lock, then under the lock drops its pending mark and stores a non-null result,
 * evicting the oldest entries past the budget. All mutable data sits in one State behind a shared
 * pointer, so tasks can finish after the cache object is gone.
 */
#include "imaging/pipeline/ThumbnailCache.h"

#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PoolLifetime.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <list>
#include <mutex>

namespace {

// Any thrown error, and a blurred preview that comes back empty, turns into a null image, which
// the cache then does not store.
QImage pipelineDecode(const ThumbnailCache::Key& key, const PhotoItem* item)
{
    // The pipeline's synchronous forms only read files: they are safe on
    // this executor's threads and keep one decoder for the whole program.
    try {
        if (key.kind == ThumbnailCache::Kind::plain)
            return ImagePipeline::shared().thumbnailNow(key.file, key.maxPixel);
        // The copy is forced to the blur backdrop, so a blurred key always yields a blur whatever
        // backdrop the item itself uses.
        PhotoItem blurredItem = *item;
        blurredItem.settings.background = Backdrop::blur;
        return ImagePipeline::shared().backgroundPreviewNow(blurredItem, key.maxPixel).value_or(QImage());
    } catch (...) {
        return {};
    }
}

} // namespace

size_t qHash(const ThumbnailCache::Key& key, size_t seed)
{
    // All three fields go in, matching operator==, so a plain and a blurred decode of one file at
    // one size are separate entries.
    return qHashMulti(seed, key.file, key.maxPixel, int(key.kind));
}

struct ThumbnailCache::State {
    struct Entry {
        // The iterator points at this key's node in `ages`, which lets touch move it to the front
        // without a search.
        QImage image;
        std::list<Key>::iterator age;
    };

    mutable std::mutex mutex;
    // Both counts are in bytes; `bytes` is the sum of sizeInBytes over the stored entries.
    qsizetype budget = 0;
    qsizetype bytes = 0;
    int decodes = 0;
    Decoder decoder;
    QHash<Key, Entry> entries;
    std::list<Key> ages; // most recently used first
    // A key is here only while its decode task runs; a second request for it gets this same
    // future.
    QHash<Key, QFuture<QImage>> pending;

    // Under the mutex.
    void touch(Entry& entry)
    {
        // Splicing relinks the node in place, so the iterator kept in the entry stays valid.
        ages.splice(ages.begin(), ages, entry.age);
    }

    void insert(const Key& key, const QImage& image)
    {
        // An existing key is left as is, so `bytes` never counts one image twice.
        if (entries.contains(key))
            return;
        ages.push_front(key);
        entries.insert(key, Entry{image, ages.begin()});
        bytes += image.sizeInBytes();
        // The newest image stays even when it alone exceeds the budget.
        while (bytes > budget && ages.size() > 1) {
            const Key oldest = ages.back();
            ages.pop_back();
            bytes -= entries.take(oldest).image.sizeInBytes();
        }
    }
};

ThumbnailCache& ThumbnailCache::shared()
{
    // The decodes run through the pipeline: built first, it is destroyed
    // after the cache at exit.
    ImagePipeline::shared();
    static ThumbnailCache instance;
    // A function-local static is initialised once even under concurrent first calls, so the pool
    // is registered exactly once.
    static const bool stopsWithTheApplication = [] {
        PoolLifetime::stopWithTheApplication(instance.pool_);
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return instance;
}

ThumbnailCache::ThumbnailCache(qsizetype byteBudget, int threads, Decoder decoder)
    : state_(std::make_shared<State>())
    , pool_(new QThreadPool)
{
    state_->budget = byteBudget;
    // An empty decoder falls back to the pipeline.
    state_->decoder = decoder ? std::move(decoder) : Decoder(pipelineDecode);
    // A thread count below 1 becomes 1.
    pool_->setMaxThreadCount(std::max(1, threads));
}

ThumbnailCache::~ThumbnailCache()
{
    // Queued decodes are dropped and running ones awaited before the pool is deleted.
    pool_->clear();
    pool_->waitForDone();
    delete pool_;
}

QFuture<QImage> ThumbnailCache::image(const QString& file, int maxPixel)
{
    return request(Key{file, maxPixel, Kind::plain}, std::nullopt);
}

QFuture<QImage> ThumbnailCache::blurred(const PhotoItem& item, int maxPixel)
{
    return request(Key{item.file, maxPixel, Kind::blurred}, item);
}

QFuture<QImage> ThumbnailCache::request(const Key& key, std::optional<PhotoItem> item)
{
    // The lock is held until the new future is in `pending`; the task takes the same lock before
    // removing its key, so the removal can never come first.
    std::lock_guard lock(state_->mutex);
    const auto hit = state_->entries.find(key);
    if (hit != state_->entries.end()) {
        state_->touch(*hit);
        return QtFuture::makeReadyFuture(hit->image);
    }
    const auto running = state_->pending.constFind(key);
    if (running != state_->pending.constEnd())
        return *running;
    // Counted only here, so hits and joined requests add nothing.
    ++state_->decodes;
    // The task holds the state, not the cache: a decode that outlives the
    // cache object still has somewhere to finish.
    QFuture<QImage> future = QtConcurrent::run(pool_, [state = state_, key, item = std::move(item)] {
        const QImage image = state->decoder(key, item ? &*item : nullptr);
        std::lock_guard lock(state->mutex);
        state->pending.remove(key);
        // A failed decode is not stored, so the next request decodes again.
        if (!image.isNull())
            state->insert(key, image);
        return image;
    });
    state_->pending.insert(key, future);
    return future;
}

std::optional<QImage> ThumbnailCache::cached(const Key& key)
{
    // Unlike request, a miss here starts no decode.
    std::lock_guard lock(state_->mutex);
    const auto hit = state_->entries.find(key);
    if (hit == state_->entries.end())
        return std::nullopt;
    state_->touch(*hit);
    return hit->image;
}

qsizetype ThumbnailCache::byteCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->bytes;
}

qsizetype ThumbnailCache::count() const
{
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

int ThumbnailCache::decodeCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->decodes;
}

// Running decodes are untouched and still insert their results when they finish; the decode count
// is kept.
void ThumbnailCache::clear()
{
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
    state_->ages.clear();
    state_->bytes = 0;
}

void ThumbnailCache::waitForIdle()
{
    pool_->waitForDone();
}
