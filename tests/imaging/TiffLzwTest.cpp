#include "fixtures/LibtiffWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/tiff/TiffLzw.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int clearCode = 256, endCode = 257;

// TIFF's LZW written as its writers write it: codes most significant bit
// first, one bit wider from the code after the entry that fills a width,
// a Clear first and whenever `entries` strings have been added (3,836, up
// to code 4,093, as libtiff's writer does; more, and the writer goes on
// past a full table with codes of 12 bits, adding none it could name).
struct LzwStream {
    int entries = 4094 - 258;
    bool clearFirst = true;
    bool endCode = true;

    QByteArray encode(const QByteArray& data) const
    {
        QByteArray out;
        quint64 bits = 0;
        int count = 0;
        const auto put = [&](int code, int width) {
            bits = bits << width | quint64(code);
            for (count += width; count >= 8; count -= 8)
                out.append(char(bits >> (count - 8)));
        };
        std::map<std::pair<int, uchar>, int> table;
        int width = 9, next = 258;
        const auto clear = [&] {
            put(clearCode, width);
            table.clear();
            width = 9, next = 258;
        };
        if (clearFirst)
            put(clearCode, width);
        int prefix = -1;
        for (const char c : data) {
            const uchar byte = uchar(c);
            if (prefix < 0) {
                prefix = byte;
                continue;
            }
            const auto found = table.find({prefix, byte});
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            put(prefix, width);
            if (next < 4096)
                table[{prefix, byte}] = next;
            if (++next >= 258 + entries)
                clear();
            else if (next > (1 << width) - 1 && width < 12)
                ++width;
            prefix = byte;
        }
        if (prefix >= 0)
            put(prefix, width);
        if (endCode)
            put(::endCode, width);
        if (count > 0)
            out.append(char(bits << (8 - count)));
        return out;
    }
};

// What libtiff decodes `stream` into, as the one strip of a grey image
// `size` bytes wide; nothing when it refuses it.
std::optional<QByteArray> libtiffDecode(const QByteArray& stream, int size)
{
    const ColourFixtures::TempFile file(QByteArray(), QStringLiteral("strip.tif"));
    TIFF* out = TIFFOpen(QFile::encodeName(file.path).constData(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, quint32(size));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, quint32(1));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, quint16(8));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, quint16(1));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, quint32(1));
    TIFFWriteRawStrip(out, 0, const_cast<char*>(stream.data()), stream.size());
    TIFFClose(out);
    TIFF* in = TIFFOpen(QFile::encodeName(file.path).constData(), "r");
    QByteArray decoded(size, '\0');
    const tmsize_t read = in ? TIFFReadEncodedStrip(in, 0, decoded.data(), size) : -1;
    if (in)
        TIFFClose(in);
    return read == size ? std::optional(decoded) : std::nullopt;
}

// Bytes like a photo's rows: runs, repeats and noise, so strings of every
// length come up and the table fills and is cleared many times.
QByteArray photoLike(int size)
{
    QByteArray out;
    quint32 seed = 2024;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const int kind = int(seed >> 28);
        if (kind < 4)
            out.append(QByteArray(int(seed >> 8 & 31) + 1, char(seed >> 16))); // a run
        else if (kind < 9 && out.size() > 64)
            out.append(out.mid(out.size() - int(seed >> 8 & 63) - 1, int(seed >> 14 & 15) + 1)); // a repeat
        else
            out.append(char(seed >> 16)); // noise
    }
    out.truncate(size);
    return out;
}

} // namespace

// Every stream a writer makes decodes to libtiff's bytes; a stream taken
// otherwise is refused here, to be left to libtiff.
TEST(TiffLzw, DecodesStreamsAsLibtiffDoes)
{
    const QByteArray photo = photoLike(300000);
    const struct {
        const char* name;
        QByteArray data;
        LzwStream stream;
        int size; // the block's bytes
        bool decodedHere;
    } cases[] = {
        {"a photo's rows, the table cleared when full", photo, {}, int(photo.size()), true},
        {"one byte over and over: codes naming the entry they add", QByteArray(100000, 'a'), {}, 100000, true},
        {"the table grown past 4,096 codes before its Clear", photo, {.entries = 4094 - 258 + 1000}, int(photo.size()), true},
        {"past what libtiff's table holds", photo, {.entries = 4094 - 258 + 1100}, int(photo.size()), false},
        {"more than the block takes, its last string cut", photo, {}, int(photo.size()) - 3, true},
        {"no end code", photo, {.endCode = false}, int(photo.size()), true},
        {"no Clear first", photo, {.clearFirst = false}, int(photo.size()), false},
        {"fewer bytes than the block", photo, {}, int(photo.size()) + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.stream.encode(c.data);
        QByteArray ours(c.size, '\0');
        const bool decoded = TiffLzw::decode(stream, reinterpret_cast<uint8_t*>(ours.data()), c.size);
        EXPECT_EQ(decoded, c.decodedHere);
        if (!decoded)
            continue;
        EXPECT_EQ(ours, c.data.left(c.size));
        EXPECT_EQ(libtiffDecode(stream, c.size), std::optional(ours));
    }
}

// Damaged streams are refused, never read past: a code beyond the table,
// a literal code after a Clear that is none, a stream cut anywhere.
TEST(TiffLzw, RefusesWhatLibtiffRefuses)
{
    const QByteArray photo = photoLike(20000);
    const QByteArray whole = LzwStream{}.encode(photo);
    QByteArray pastTable = whole;
    pastTable[3] = char(0xff), pastTable[4] = char(0xff); // a code far past the entries there are
    QByteArray afterClear = whole;
    afterClear[1] = char(afterClear[1] | 0x7f); // the code after the Clear: no byte's
    const QByteArray cases[] = {pastTable, afterClear, whole.left(whole.size() / 2), whole.left(1), QByteArray()};
    for (const QByteArray& stream : cases) {
        QByteArray out(photo.size(), '\0');
        EXPECT_FALSE(TiffLzw::decode(stream, reinterpret_cast<uint8_t*>(out.data()), photo.size()));
        EXPECT_EQ(libtiffDecode(stream, int(photo.size())), std::nullopt);
    }
}

// 16-bit samples of a file in the other byte order, their rows differenced
// by the predictor, come out as the same picture as the machine's order.
TEST(TiffLzw, SixteenBitSamplesOfEitherByteOrderWithThePredictor)
{
    const QSize size(67, 23);
    const auto sample = [](int x, int y, int c) { return quint64(quint16((x * 977 + y * 3061 + c * 20011) * 13)); };
    for (const int samples : {1, 3})
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(testing::Message() << samples << " samples, " << (tiled ? "tiles" : "strips"));
            const auto decoded = [&](bool bigEndian) {
                const LibtiffWriter::TiffLayout layout{
                    .bits = 16, .tiled = tiled, .predictor = true, .stripRows = 5, .bigEndian = bigEndian};
                return ColourFixtures::decoded(LibtiffWriter::file(
                    size, samples, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK, {}, layout, sample));
            };
            const QImage little = decoded(false);
            ASSERT_EQ(little.size(), size);
            EXPECT_EQ(decoded(true), little);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = little.pixel(x, y);
                    const int c1 = samples == 3 ? 1 : 0, c2 = samples == 3 ? 2 : 0;
                    ASSERT_EQ(qRed(p), (sample(x, y, 0) + 128) / 257) << x << "," << y;
                    ASSERT_EQ(qGreen(p), (sample(x, y, c1) + 128) / 257) << x << "," << y;
                    ASSERT_EQ(qBlue(p), (sample(x, y, c2) + 128) / 257) << x << "," << y;
                }
        }
}
