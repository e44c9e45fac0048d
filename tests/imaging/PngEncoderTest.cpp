#include "imaging/ImagingFixtures.h"
#include "imaging/base/PipelineError.h"
#include "imaging/encode/ExportEncoder.h"
#include "imaging/encode/PngEncoder.h"

#include <QColorSpace>
#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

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

namespace {

// libpng's own read of `png`, every warning counted: a file it warns about
// is one some reader will refuse.
struct StrictRead {
    QImage image;
    int warnings = 0;
};

StrictRead readStrictly(const QByteArray& png)
{
    StrictRead read;
    png_structp p = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, &read, [](png_structp s, png_const_charp) { png_longjmp(s, 1); },
        [](png_structp s, png_const_charp) { ++static_cast<StrictRead*>(png_get_error_ptr(s))->warnings; });
    png_infop info = png_create_info_struct(p);
    struct Source {
        const QByteArray* bytes;
        qsizetype at = 0;
    } source{&png};
    png_set_read_fn(p, &source, [](png_structp s, png_bytep into, size_t count) {
        auto* from = static_cast<Source*>(png_get_io_ptr(s));
        if (qsizetype(count) > from->bytes->size() - from->at)
            png_error(s, "cut short");
        std::memcpy(into, from->bytes->constData() + from->at, count);
        from->at += qsizetype(count);
    });
    QImage image;
    if (!setjmp(png_jmpbuf(p))) {
        png_read_info(p, info);
        const bool alpha = png_get_color_type(p, info) & PNG_COLOR_MASK_ALPHA;
        if (!alpha)
            png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(p); // QRgb's bytes on a little-endian machine
        image = QImage(int(png_get_image_width(p, info)), int(png_get_image_height(p, info)),
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        std::vector<png_bytep> rows;
        for (int y = 0; y < image.height(); ++y)
            rows.push_back(image.scanLine(y));
        png_read_image(p, rows.data());
        png_read_end(p, nullptr);
        read.image = image;
    }
    png_destroy_read_struct(&p, &info, nullptr);
    return read;
}

} // namespace

// libpng reads every export without a warning, to the very pixels written,
// at every level, across strips and in one.
TEST(PngEncoder, LibpngReadsEveryPixelWithoutAWarning)
{
    const QImage opaque = ImagingFixtures::noisyImage(517, 700);
    const QImage alpha = translucent(ImagingFixtures::noisyImage(203, 333));
    for (int level = 0; level <= PngEncoder::defaultLevel; ++level)
        for (const QImage& image : {opaque, alpha, ImagingFixtures::noisyImage(40, 30)}) {
            SCOPED_TRACE(level);
            const StrictRead read = readStrictly(PngEncoder::encode(image, level));
            EXPECT_EQ(read.warnings, 0);
            const QImage expected = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                  : QImage::Format_RGB32);
            EXPECT_EQ(read.image, expected);
        }
}

// A compression that fails, here at a level ISA-L refuses, gives no file,
// at once, whether it fails in one strip or in many; the export encoder
// turns no file into a write error.
TEST(PngEncoder, AFailedCompressionGivesNothing)
{
    for (const QImage& image : {ImagingFixtures::noisyImage(40, 30), ImagingFixtures::noisyImage(300, 1200)}) {
        EXPECT_TRUE(PngEncoder::encode(image, 4).isEmpty());
        EXPECT_TRUE(PngEncoder::encode(image, -1).isEmpty());
    }
    try {
        ExportEncoder().png(QImage());
        ADD_FAILURE() << "no error";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::write);
    }
}
