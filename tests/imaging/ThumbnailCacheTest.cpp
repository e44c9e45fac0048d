#include "imaging/pipeline/ThumbnailCache.h"

#include "imaging/ImagingFixtures.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A decoder the test holds at a gate: decodes block until it opens, and
// count how often they ran. Files named "missing*" fail.
struct GatedDecoder {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    std::atomic<int> runs{0};

    ThumbnailCache::Decoder decoder()
    {
        return [this](const ThumbnailCache::Key& key, const PhotoItem*) {
            ++runs;
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return open; });
            if (key.file.startsWith(QLatin1String("missing")))
                return QImage();
            // 4 bytes a pixel: a side of `maxPixel` costs maxPixel^2 * 4 bytes.
            QImage image(key.maxPixel, key.maxPixel, QImage::Format_RGB32);
            image.fill(key.kind == ThumbnailCache::Kind::blurred ? Qt::blue : Qt::red);
            image.setText(QStringLiteral("file"), key.file);
            return image;
        };
    }
    void setOpen(bool value)
    {
        {
            std::lock_guard lock(mutex);
            open = value;
        }
        opened.notify_all();
    }
};

QImage wait(QFuture<QImage> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

TEST(ThumbnailCache, RequestsForOneDecodeShareItAndHitsAnswerAtOnce)
{
    GatedDecoder gate;
    gate.setOpen(false);
    ThumbnailCache cache(1 << 20, 2, gate.decoder());

    // The filmstrip and the management grid ask for the same photo at once.
    QFuture<QImage> first = cache.image(QStringLiteral("a.jpg"), 20);
    QFuture<QImage> second = cache.image(QStringLiteral("a.jpg"), 20);
    EXPECT_FALSE(second.isFinished());
    gate.setOpen(true);
    EXPECT_EQ(wait(first).text(QStringLiteral("file")), QStringLiteral("a.jpg"));
    EXPECT_EQ(wait(second).size(), QSize(20, 20));
    EXPECT_EQ(gate.runs.load(), 1);

    // Asked again later, it is there already.
    QFuture<QImage> hit = cache.image(QStringLiteral("a.jpg"), 20);
    EXPECT_TRUE(hit.isFinished());
    EXPECT_FALSE(hit.result().isNull());
    EXPECT_EQ(gate.runs.load(), 1);

    // Another size and the blurred background are other decodes.
    wait(cache.image(QStringLiteral("a.jpg"), 10));
    PhotoItem item = makePhoto(QStringLiteral("A"));
    item.file = QStringLiteral("a.jpg");
    EXPECT_EQ(wait(cache.blurred(item, 20)).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(gate.runs.load(), 3);
    EXPECT_EQ(cache.count(), 3);
}

TEST(ThumbnailCache, FailuresAreNotKept)
{
    GatedDecoder gate;
    ThumbnailCache cache(1 << 20, 1, gate.decoder());
    EXPECT_TRUE(wait(cache.image(QStringLiteral("missing.jpg"), 20)).isNull());
    EXPECT_TRUE(wait(cache.image(QStringLiteral("missing.jpg"), 20)).isNull());
    EXPECT_EQ(gate.runs.load(), 2);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.byteCount(), 0);
}

TEST(ThumbnailCache, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    GatedDecoder gate;
    const qsizetype one = 16 * 16 * 4;
    ThumbnailCache cache(3 * one, 1, gate.decoder());
    for (const char* name : {"a", "b", "c"})
        wait(cache.image(QString::fromLatin1(name), 16));
    // Using "a" makes "b" the oldest.
    ASSERT_TRUE(cache.cached({QStringLiteral("a"), 16}));
    wait(cache.image(QStringLiteral("d"), 16));

    EXPECT_EQ(cache.byteCount(), 3 * one);
    EXPECT_TRUE(cache.cached({QStringLiteral("a"), 16}));
    EXPECT_FALSE(cache.cached({QStringLiteral("b"), 16}));
    EXPECT_TRUE(cache.cached({QStringLiteral("c"), 16}));
    EXPECT_TRUE(cache.cached({QStringLiteral("d"), 16}));

    // One image larger than the whole budget is still kept, alone.
    wait(cache.image(QStringLiteral("huge"), 64));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.cached({QStringLiteral("huge"), 64}));
}

TEST(ThumbnailCache, DecodesLibraryFilesThroughThePipeline)
{
    ScopedLibrary library;
    QImage source(400, 100, QImage::Format_RGB32);
    source.fill(QColor(200, 40, 40));
    library.write(QStringLiteral("photo.jpg"), ImagingFixtures::encode(source, "JPEG"));
    library.write(QStringLiteral("garbage.jpg"), QByteArray("not an image at all"));

    ThumbnailCache cache;
    const QImage small = wait(cache.image(QStringLiteral("photo.jpg"), 240));
    EXPECT_EQ(small.size(), QSize(240, 60));
    EXPECT_NEAR(small.pixelColor(120, 30).red(), 200, 12);

    PhotoItem item = makePhoto(QStringLiteral("P"));
    item.file = QStringLiteral("photo.jpg");
    item.width = 400;
    item.height = 100;
    EXPECT_EQ(wait(cache.blurred(item, 180)).width(), 180);

    // Missing, unreadable and outside-the-library names all come back empty.
    for (const char* name : {"absent.jpg", "garbage.jpg", "../photo.jpg"})
        EXPECT_TRUE(wait(cache.image(QString::fromLatin1(name), 240)).isNull()) << name;
}
