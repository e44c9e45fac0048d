#include "imaging/ImagingFixtures.h"
#include "imaging/decode/webp/WebpStream.h"

#include <gtest/gtest.h>

namespace {

QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray zeroFilledFrom(const QByteArray& file, double fraction)
{
    const qsizetype from = qsizetype(double(file.size()) * fraction);
    return file.first(from) + QByteArray(file.size() - from, '\0');
}

} // namespace

// Lossy WebPs as libwebp writes them are whole, flat ones too, whose coded
// data ends in zeros the decoder reads; their tails zero-filled, they are not.
TEST(WebpStream, WholeFilesAndZeroFilledTails)
{
    struct Case {
        const char* name;
        QImage image;
        int quality;
    };
    const Case cases[] = {
        {"busy", ImagingFixtures::noisyImage(640, 480), 80},
        {"busy at the lowest quality", ImagingFixtures::noisyImage(640, 480), 0},
        {"black", flat({640, 480}, Qt::black), 80},
        {"white at the highest lossy quality", flat({640, 480}, Qt::white), 99},
        {"small grey", flat({64, 64}, Qt::gray), 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = ImagingFixtures::encode(c.image, "webp", c.quality);
        ASSERT_TRUE(file.contains("VP8 "));
        EXPECT_TRUE(WebpStream::isWhole(WebpChunks::of(file)));
    }
    const QByteArray busy = ImagingFixtures::encode(ImagingFixtures::noisyImage(640, 480), "webp", 80);
    for (const double fraction : {0.3, 0.9, 0.99}) {
        SCOPED_TRACE(fraction);
        EXPECT_FALSE(WebpStream::isWhole(WebpChunks::of(zeroFilledFrom(busy, fraction))));
    }
    // Not lossy: lossless coding, or no WebP at all.
    const QByteArray lossless = ImagingFixtures::encode(flat({64, 64}, Qt::red), "webp", 100);
    EXPECT_TRUE(WebpStream::isWhole(WebpChunks::of(zeroFilledFrom(lossless, 0.9))));
    EXPECT_TRUE(WebpStream::isWhole(WebpChunks::of(QByteArray(64, '\0'))));
}
