#include "fixtures/JpegWriter.h"
#include "fixtures/LibtiffWriter.h"
#include "fixtures/TiffWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/TiffFixtures.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/tiff/TiffBlockWork.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Kind = DecodeWork::Kind;
using LibtiffWriter::TiffLayout;
using Compression = TiffLayout::Compression;
using TiffFixtures::decodedCounting;

namespace {

// A classic little-endian TIFF written by hand: its blocks (strips, or
// tiles of `block`) each naming one of `streams`, so that a test can make
// them share one.
struct HandTiff {
    QSize size;
    quint16 compression = COMPRESSION_NONE;
    quint16 photometric = PHOTOMETRIC_MINISBLACK;
    int samples = 1;
    QSize block; // a tile, or the width by the rows of a strip
    bool tiled = false;
    std::vector<QByteArray> streams = {};
    std::vector<int> streamOf = {}; // each block's stream
    QList<QByteArray> extraEntries = {}; // more entries, sorted by tag, after the ones above

    QByteArray bytes() const
    {
        const TiffWriter w(false);
        QByteArray data;
        std::vector<quint32> streamAt;
        for (const QByteArray& s : streams) {
            streamAt.push_back(quint32(8 + data.size()));
            data += s;
        }
        QByteArray offsets, counts;
        for (const int s : streamOf) {
            offsets += w.u32(streamAt[size_t(s)]);
            counts += w.u32(quint32(streams[size_t(s)].size()));
        }
        const quint32 offsetsAt = quint32(8 + data.size());
        const quint32 countsAt = quint32(offsetsAt + offsets.size());
        const quint32 directoryAt = quint32(countsAt + counts.size());
        const auto list = [&](quint16 tag, const QByteArray& values, quint32 at) {
            const quint32 n = quint32(values.size() / 4);
            return n == 1 ? w.entry(tag, 4, 1, values) : w.entry(tag, 4, n, w.u32(at));
        };
        QList<QByteArray> entries{w.entry(256, 4, quint32(size.width())), w.entry(257, 4, quint32(size.height())),
                                  w.entry(258, 3, 8), w.entry(259, 3, compression), w.entry(262, 3, photometric)};
        if (!tiled)
            entries += list(273, offsets, offsetsAt);
        entries += {w.entry(277, 3, quint32(samples))};
        if (!tiled)
            entries += {w.entry(278, 4, quint32(block.height())), list(279, counts, countsAt)};
        entries += w.entry(284, 3, 1);
        if (tiled)
            entries += {w.entry(322, 4, quint32(block.width())), w.entry(323, 4, quint32(block.height())),
                        list(324, offsets, offsetsAt), list(325, counts, countsAt)};
        entries += extraEntries;
        return w.header(directoryAt) + data + offsets + counts + w.directory(entries);
    }
};

QByteArray zlibOf(const QByteArray& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              uLong(bytes.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// `blocks` blocks naming one stream, or each its own copy of it.
std::vector<int> named(int blocks, bool shared)
{
    std::vector<int> out(static_cast<size_t>(blocks));
    for (int i = 0; i < blocks; ++i)
        out[size_t(i)] = shared ? 0 : i;
    return out;
}

// A grey image of 64 deflate strips of 16 rows, each naming `stream`:
// all the same stored bytes, or a copy each.
QByteArray deflateStrips(const QByteArray& stream, bool shared)
{
    HandTiff t{{256, 1024}, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK, 1, {256, 16}};
    t.streams = shared ? std::vector<QByteArray>{stream} : std::vector<QByteArray>(64, stream);
    t.streamOf = named(64, shared);
    return t.bytes();
}

// A progressive YCbCr JPEG of `size` (libjpeg's own scan script, 10 scans,
// every component at full resolution), its last scan (the luma's AC
// refinement) sent `repeats` more times, as a damaged or hostile writer might.
QByteArray progressiveJpeg(QSize size, int repeats)
{
    QImage samples(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            samples.setPixel(x, y, qRgb(x * 255 / size.width(), 90, y * 255 / size.height()));
    QByteArray jpeg = JpegWriter::libjpegWritten(samples, [](jpeg_compress_struct& info) {
        info.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_simple_progression(&info);
    });
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.insert(end, scan.repeated(repeats));
}

// A JPEG-compressed YCbCr TIFF of `strips` strips of `rows` rows, each
// naming `stream` (or each its own copy of it).
QByteArray jpegStrips(QSize size, int rows, const QByteArray& stream, bool shared)
{
    const TiffWriter w(false);
    const int strips = (size.height() + rows - 1) / rows;
    HandTiff t{size, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 3, {size.width(), rows}};
    t.streams = shared ? std::vector<QByteArray>{stream} : std::vector<QByteArray>(size_t(strips), stream);
    t.streamOf = named(strips, shared);
    t.extraEntries = {w.entry(530, 3, 2, w.u16(1) + w.u16(1))}; // YCbCrSubsampling 1, 1
    return t.bytes();
}

const QImage grey(QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int v = (x * 7 + y * 3) % 256;
            out.setPixel(x, y, qRgb(v, v, v));
        }
    return out;
}

// A grey image in `tile` tiles, each stored uncompressed, its own bytes.
QByteArray greyTiles(QSize size, QSize tile)
{
    const QImage image = grey(size);
    HandTiff t{size, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, tile, true};
    for (int top = 0; top < size.height(); top += tile.height())
        for (int left = 0; left < size.width(); left += tile.width()) {
            QByteArray bytes;
            for (int y = top; y < top + tile.height(); ++y)
                for (int x = left; x < left + tile.width(); ++x)
                    bytes += char(x < size.width() && y < size.height() ? qBlue(image.pixel(x, y)) : 0);
            t.streams.push_back(bytes);
        }
    t.streamOf = named(int(t.streams.size()), false);
    return t.bytes();
}

} // namespace

// Strips and tiles may not share their stored bytes: no writer shares
// them, and a small file naming one stream (256 MB of zeros in 261 KB, or a
// 99-scan progressive JPEG) in every strip would be decoded once a strip.
// Such a file is refused before anything is decoded; the same blocks each
// stored apart read as ever.
TEST(TiffWork, BlocksSharingTheirBytesAreRefusedUndecoded)
{
    const QByteArray zeros = zlibOf(QByteArray(256 * 16, '\0'));
    const QByteArray scans = progressiveJpeg({256, 2}, 89);
    struct Case {
        const char* name;
        QByteArray shared;
        QByteArray apart;
    } cases[] = {
        {"64 deflate strips", deflateStrips(zeros, true), deflateStrips(zeros, false)},
        {"1024 progressive JPEG strips", jpegStrips({256, 2048}, 2, scans, true),
         jpegStrips({256, 2048}, 2, scans, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shared = decodedCounting(c.shared);
        EXPECT_TRUE(shared.image.isNull());
        EXPECT_EQ(shared.work[Kind::inflatedBytes], 0);
        EXPECT_EQ(shared.work[Kind::scanBlocks], 0);
        EXPECT_FALSE(decodedCounting(c.apart).image.isNull());
    }
}

// A deflate strip whose stored bytes end in zeros is checked to end where
// it should; the check inflates no more than a whole strip and a small
// tail, whatever the stream holds: a 4-KB strip naming a stream of 32 MB
// of zeros is refused after a few hundred kilobytes, where the whole
// stream was inflated once a strip. Every byte inflated is charged, the
// check's too.
TEST(TiffWork, DeflateStreamEndIsCheckedWithinTheStrip)
{
    const QSize size(256, 16);
    const auto file = [&](const QByteArray& stream) {
        HandTiff t{size, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK, 1, size};
        t.streams = {stream + QByteArray(4, '\0')}; // zeros past the stream, as a card write may leave them
        t.streamOf = {0};
        return t.bytes();
    };
    const qint64 strip = size.width() * size.height();
    const auto padded = decodedCounting(file(zlibOf(QByteArray(strip, '\0'))));
    ASSERT_FALSE(padded.image.isNull());
    // libtiff's decode and the check's, each the strip's bytes, and the strip's own cost.
    EXPECT_EQ(padded.work[Kind::inflatedBytes], 2 * strip + TiffBlockWork::blockCost);
    const auto hostile = decodedCounting(file(zlibOf(QByteArray(qsizetype(32) << 20, '\0'))));
    EXPECT_TRUE(hostile.image.isNull());
    EXPECT_GT(hostile.work[Kind::inflatedBytes], strip);
    EXPECT_LT(hostile.work[Kind::inflatedBytes], qint64(512) << 10);
}

// A JPEG-compressed TIFF is bounded by scans times blocks: the blocks every
// scan of a strip's stream passes over are charged before libtiff decodes
// it. libjpeg's own progression (10 scans, 14 passes over a component's
// blocks) reads; the same stream with its last scan sent 89 times more
// (99 scans, under libtiff's own cap of 100 a strip) is refused before
// its decode.
TEST(TiffWork, JpegScansAreChargedByTheBlocksTheyPassOver)
{
    const QSize size(2048, 2048);
    const qint64 blocks = (size.width() / 8) * (size.height() / 8);
    const auto progressive = decodedCounting(jpegStrips(size, size.height(), progressiveJpeg(size, 0), false));
    ASSERT_EQ(progressive.image.size(), size);
    EXPECT_EQ(progressive.work[Kind::scanBlocks], 14 * blocks);
    EXPECT_FALSE(progressive.work.exceeded);
    const auto repeated = decodedCounting(jpegStrips(size, size.height(), progressiveJpeg(size, 89), false));
    EXPECT_TRUE(repeated.image.isNull());
    EXPECT_TRUE(repeated.work.exceeded);
    EXPECT_EQ(repeated.work[Kind::scanBlocks], (14 + 89) * blocks);
}

// A block costs its setting up as well as its bytes, so a file of tiny
// tiles is bounded by their number: 512 x 512 tiles of one pixel (262,144
// of them) are refused before any is decoded; tiles of 16 x 16, the
// smallest the format recommends, read.
TEST(TiffWork, TinyTilesAreBoundedByTheirNumber)
{
    const QSize size(512, 512);
    const auto pixels = decodedCounting(greyTiles(size, {1, 1}));
    EXPECT_TRUE(pixels.image.isNull());
    EXPECT_EQ(pixels.work[Kind::inflatedBytes], 0);
    const auto small = decodedCounting(greyTiles(size, {16, 16}));
    ASSERT_FALSE(small.image.isNull());
    EXPECT_EQ(ColourFixtures::maxDifference(small.image, grey(size)), 0);
    EXPECT_EQ(small.work[Kind::inflatedBytes], qint64(32 * 32) * (16 * 16 + TiffBlockWork::blockCost));
}

// What libtiff asks for to read a real file in one strip stays within the
// bound: a 4.5-MP float RGBA image as ImageMagick writes it (one deflate
// strip, the float predictor) asks for its strip twice over, about 40 bytes
// a pixel.
TEST(TiffWork, AWholeFloatImageInOneStripReads)
{
    const QSize size(2450, 1840);
    TiffLayout layout;
    layout.bits = 32;
    layout.sampleFormat = 3;
    layout.compression = Compression::deflate;
    layout.floatingPointPredictor = true;
    layout.stripRows = size.height();
    layout.extraSamples = {2};
    const auto sample = [](int x, int y, int c) -> quint64 {
        const float v = c == 3 ? 1.0f : float((x + y + 40 * c) % 256) / 255.0f;
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    };
    const auto read = decodedCounting(LibtiffWriter::file(size, 3, PHOTOMETRIC_RGB, {}, layout, sample));
    ASSERT_FALSE(read.image.isNull());
    EXPECT_FALSE(read.work.exceeded);
    EXPECT_GT(read.work[Kind::allocatedBytes], qint64(size.width()) * size.height() * 16);
}
