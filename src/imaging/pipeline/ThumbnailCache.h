#pragma once

#include "document/PhotoItem.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// Small decodes for the set's thumbnails (filmstrip, photo management, set
// preview), kept in a memory-bounded cache keyed by file and size so that
// every view of the same photo shares one decode. Decodes run on the cache's
// own small executor, never on the image pipeline's: the selected photo's
// preview is never queued behind fifty thumbnails. A decode asked for while
// the same one is running joins it. Failures (missing or unreadable files)
// are not cached: the next request tries again.
class ThumbnailCache {
public:
    enum class Kind { plain, blurred };

    struct Key {
        QString file;
        int maxPixel = 0;
        Kind kind = Kind::plain;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Turns a key into an image; null on failure. Runs on a worker thread.
    // `item` is the photo a blurred background belongs to (its pixel size
    // sets the blur radius); null for plain decodes.
    using Decoder = std::function<QImage(const Key& key, const PhotoItem* item)>;

    static constexpr qsizetype defaultByteBudget = 64 * 1024 * 1024;
    static constexpr int defaultThreads = 2;

    // The application's cache, decoding through the image pipeline's
    // synchronous functions.
    static ThumbnailCache& shared();

    explicit ThumbnailCache(qsizetype byteBudget = defaultByteBudget, int threads = defaultThreads,
                            Decoder decoder = {});
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The library file `file` decoded upright with its long edge at most
    // `maxPixel`; a null image when it cannot be read. Finished at once on a
    // cache hit.
    QFuture<QImage> image(const QString& file, int maxPixel);
    // The photo `item` decoded at `maxPixel` and blurred as its background.
    QFuture<QImage> blurred(const PhotoItem& item, int maxPixel);

    // The cached image for `key`, if any (marks it recently used).
    std::optional<QImage> cached(const Key& key);

    qsizetype byteCount() const;
    qsizetype count() const;
    // Decodes actually run (hits and joined requests run none).
    int decodeCount() const;
    void clear();
    // Waits until every queued decode has finished.
    void waitForIdle();

private:
    QFuture<QImage> request(const Key& key, std::optional<PhotoItem> item);

    struct State;
    std::shared_ptr<State> state_;
    QThreadPool* pool_;
};

size_t qHash(const ThumbnailCache::Key& key, size_t seed = 0);
