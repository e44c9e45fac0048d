#include "imaging/encode/StripJpegEncoder.h"
#include "imaging/ImagingFixtures.h"
#include "support/ScopedEnvironment.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace {

QByteArray bytesOf(const JpegBuffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data), qsizetype(buffer.size));
}

// The image encoded whole, in one pass: what the strips must decode to.
QByteArray encodedWhole(const QImage& image, int quality)
{
    tjhandle handle = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                                   Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB, &data, &size, TJSAMP_420,
                                   quality, 0);
    QByteArray bytes = failed ? QByteArray() : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    tjFree(data);
    tjDestroy(handle);
    return bytes;
}

QImage decoded(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Widths off the 16-pixel unit, a last strip of a few rows, and images too
// small to cut: the file decodes to exactly the pixels of one whole encode.
TEST(StripJpegEncoder, DecodesToThePixelsOfOneWholeEncode)
{
    const QSize sizes[] = {{1203, 1531}, {2000, 1296}, {333, 2200}, {640, 100}, {17, 9}};
    StripJpegEncoder encoder;
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage image = ImagingFixtures::noisyImage(size.width(), size.height());
        JpegBuffer out;
        ASSERT_TRUE(encoder.encode(image, 95, out));
        const QByteArray joined = bytesOf(out);
        const bool cut = StripJpegEncoder::stripHeight(size.width(), size.height()) < size.height();
        EXPECT_EQ(joined.contains("\xFF\xDD"), cut); // a restart interval only where strips were joined
        const QImage expected = decoded(encodedWhole(image, 95));
        ASSERT_EQ(expected.size(), size);
        EXPECT_EQ(decoded(joined), expected);
    }
}

// Encoder settings read from the environment change the tables or the kind of
// file each strip gets: the strips then cannot be joined, and the image is
// encoded whole instead of into a broken file.
TEST(StripJpegEncoder, StripsThatCannotBeJoinedAreEncodedWhole)
{
    const QImage image = ImagingFixtures::noisyImage(1600, 1200);
    ASSERT_LT(StripJpegEncoder::stripHeight(image.width(), image.height()), image.height());
    const QImage expected = decoded(encodedWhole(image, 90));
    ASSERT_EQ(expected.size(), image.size());
    for (const char* variable : {"TJ_OPTIMIZE", "TJ_PROGRESSIVE", "TJ_RESTART"}) {
        SCOPED_TRACE(variable);
        const ScopedEnvironment set(variable, QByteArray("1"));
        StripJpegEncoder encoder;
        JpegBuffer out;
        ASSERT_TRUE(encoder.encode(image, 90, out));
        EXPECT_EQ(decoded(bytesOf(out)), expected);
    }
}

// Strips are whole units of 16 rows, and a restart interval counts at most
// 65535 units, however wide the image.
TEST(StripJpegEncoder, StripsFitTheRestartInterval)
{
    const QSize sizes[] = {{4096, 2731}, {60000, 60000}, {1048560, 4000}, {1048577, 4000}, {100, 65535}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const int rows = StripJpegEncoder::stripHeight(size.width(), size.height());
        if (rows == size.height())
            continue;
        EXPECT_EQ(rows % 16, 0);
        EXPECT_GT(rows, 0);
        EXPECT_LE(qint64(rows / 16) * ((size.width() + 15) / 16), 65535);
    }
    EXPECT_EQ(StripJpegEncoder::stripHeight(1048577, 4000), 4000); // a single row of units is too long to restart
    EXPECT_EQ(StripJpegEncoder::stripHeight(100, 65536), 65536); // too tall for a frame: never joined under a wrong height
}
