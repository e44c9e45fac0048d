#include "imaging/ImagingFixtures.h"
#include "imaging/encode/PngEncoder.h"

#include <QColorSpace>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

struct Chunk {
    std::string type;
    QByteArray data;
};

// The file's chunks in order; each checksum checked on the way.
std::vector<Chunk> chunksOf(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray typeAndData = png.mid(at + 4, 4 + length);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                                          uInt(typeAndData.size())));
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + at + 8 + length), crc);
        chunks.push_back({typeAndData.left(4).toStdString(), typeAndData.mid(4)});
        at += 12 + length;
    }
    return chunks;
}

// `image` with a gradient of alpha across it, premultiplied.
QImage translucent(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            out.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 7 + y * 3) % 256));
        }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Every pixel comes back as written, read by another reader (Qt's), in
// sizes of one strip of rows and of many (each compressed on its own and
// joined into one stream), opaque and translucent; and the image data is
// one zlib stream whose checksum holds.
TEST(PngEncoder, RoundTripKeepsEveryPixel)
{
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"one pixel", ImagingFixtures::noisyImage(1, 1)},
        {"one strip", ImagingFixtures::noisyImage(77, 40)},
        {"many strips", ImagingFixtures::noisyImage(301, 1500)},
        {"one column, many strips", ImagingFixtures::noisyImage(1, 900)},
        {"translucent, many strips", translucent(ImagingFixtures::noisyImage(203, 700))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = PngEncoder::encode(c.image);
        QImage decoded = QImage::fromData(png, "PNG");
        ASSERT_FALSE(decoded.isNull());
        decoded.setColorSpace(QColorSpace());
        const bool alpha = c.image.hasAlphaChannel();
        EXPECT_EQ(decoded.hasAlphaChannel(), alpha);
        // Unpremultiplied as the file holds it: a colour under alpha 0 is
        // stored as black.
        const QImage expected = c.image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_EQ(decoded.convertToFormat(expected.format()), expected);

        QByteArray stream;
        for (const Chunk& chunk : chunksOf(png))
            if (chunk.type == "IDAT")
                stream.append(chunk.data);
        const uLong filtered = uLong(c.image.height()) * (1 + uLong(c.image.width()) * (alpha ? 4 : 3));
        std::vector<Bytef> rows(filtered + 1);
        uLongf length = uLongf(rows.size());
        EXPECT_EQ(uncompress(rows.data(), &length, reinterpret_cast<const Bytef*>(stream.constData()),
                             uLong(stream.size())),
                  Z_OK);
        EXPECT_EQ(length, filtered);
    }
}

// The file is tagged sRGB (perceptual) and keeps the image's resolution,
// as exports always were: header, sRGB, pHYs, image data, end, and nothing
// else that states colours.
TEST(PngEncoder, WritesTheChunksExportsAlwaysHad)
{
    QImage image = ImagingFixtures::noisyImage(120, 90);
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(5906);
    const std::vector<Chunk> chunks = chunksOf(PngEncoder::encode(image));
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data.mid(8, 5), QByteArray("\x08\x02\x00\x00\x00", 5)); // 8-bit RGB, not interlaced
    EXPECT_EQ(chunks[1].type, "sRGB");
    EXPECT_EQ(chunks[1].data, QByteArray(1, '\0'));
    EXPECT_EQ(chunks[2].type, "pHYs");
    EXPECT_EQ(chunks[2].data, QByteArray("\x00\x00\x2e\x23\x00\x00\x17\x12\x01", 9));
    for (size_t i = 3; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].type, "IDAT");
    EXPECT_EQ(chunks.back().type, "IEND");
}
