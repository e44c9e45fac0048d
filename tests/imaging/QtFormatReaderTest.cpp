#include "fixtures/ByteOrder.h"
#include "imaging/base/ImageSize.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/qt/QtFormatReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using ByteOrder::littleEndian;

namespace {

constexpr QSize bmpSize(64, 48);
enum Compression { uncompressed = 0, rle8 = 1, rle4 = 2 };

QRgb paletteColour(int index)
{
    return qRgb(index * 13 % 256, 255 - index, index * 5 % 256);
}

// A BMP of `size` with a palette of 2^bits colours; `declaredBytes` of
// pixel data in its header (those of `pixels` when negative).
QByteArray bmpFile(QSize size, int bits, int compression, const QByteArray& pixels, qint64 declaredBytes = -1)
{
    QByteArray palette;
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = paletteColour(i);
        for (const int channel : {qBlue(c), qGreen(c), qRed(c), 0})
            palette.append(char(channel));
    }
    const QByteArray info = littleEndian(40, 4) + littleEndian(quint32(size.width()), 4)
                            + littleEndian(quint32(size.height()), 4) + littleEndian(1, 2) + littleEndian(bits, 2)
                            + littleEndian(quint32(compression), 4)
                            + littleEndian(quint32(declaredBytes < 0 ? pixels.size() : declaredBytes), 4)
                            + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(1u << bits, 4)
                            + littleEndian(0, 4);
    const quint32 offset = quint32(14 + info.size() + palette.size());
    return "BM" + littleEndian(offset + quint32(pixels.size()), 4) + littleEndian(0, 4) + littleEndian(offset, 4) + info
           + palette + pixels;
}

// The palette index a stored row's runs take (rows count from the bottom).
int rowValue(int row, int bits)
{
    return 1 + row % (bits == 4 ? 14 : 200);
}

// Run-length codes that leave pixels undrawn, as a writer's "transparent"
// files do: each stored row a run of 20, four values written as they are,
// then an end of line; row 10 moves 5 right and 3 up after its run (rows 11
// and 12 skipped, row 13 drawn from x = 25 for 10 pixels); the codes end
// the picture at row 40.
QByteArray skippingCodes(int bits)
{
    QByteArray codes;
    const auto add = [&codes](std::initializer_list<int> bytes) {
        for (int b : bytes)
            codes.append(char(b));
    };
    const auto run = [&](int count, int row) {
        const int v = rowValue(row, bits);
        add({count, bits == 4 ? (v << 4) | v : v});
    };
    for (int row = 0; row < 40;) {
        run(20, row);
        if (row == 10) {
            add({0, 2, 5, 3});
            run(10, row);
            add({0, 0});
            row = 14;
            continue;
        }
        if (bits == 4)
            add({0, 4, 0x56, 0x78});
        else
            add({0, 4, 5, 6, 7, 8});
        add({0, 0});
        ++row;
    }
    add({0, 1});
    return codes;
}

QByteArray skippingBmp(int bits)
{
    return bmpFile(bmpSize, bits, bits == 4 ? rle4 : rle8, skippingCodes(bits));
}

// An image row of the stored row `row` (stored bottom first).
int imageRow(int row)
{
    return bmpSize.height() - 1 - row;
}

struct BmpCase {
    const char* name;
    std::function<QByteArray()> file;
    bool reads;
};

const BmpCase bmpCases[] = {
    {"pixelDataShorterThanItsHeaderSays",
     [] {
         const QByteArray rows(bmpSize.width() * bmpSize.height(), '\3');
         return bmpFile(bmpSize, 8, uncompressed, rows.left(rows.size() / 2), rows.size());
     },
     false},
    {"lastRowWithoutItsPadding", // every pixel is there
     [] {
         const QSize size(62, 48); // rows of 62 bytes padded to 64
         const QByteArray rows(64 * size.height(), '\3');
         return bmpFile(size, 8, uncompressed, rows.chopped(2));
     },
     true},
    {"runPastTheEndOfItsRow", // cut at the row's end, as writers that code the row's padding expect
     [] { return bmpFile(bmpSize, 8, rle8, QByteArray("\xC8\x03\x00\x01", 4)); }, true},
    {"runBeyondTheLastRow",
     [] { return bmpFile(bmpSize, 8, rle8, QByteArray("\x00\x02\x00\x2F\x00\x00\x04\x03\x00\x01", 10)); },
     false},
    {"moveOutOfThePicture", [] { return bmpFile(bmpSize, 8, rle8, QByteArray("\x00\x02\x00\x3C\x00\x01", 6)); },
     false},
    {"codesEndingBeforeThePicture",
     [] {
         const QByteArray codes = skippingCodes(8);
         return bmpFile(bmpSize, 8, rle8, codes.left(codes.size() * 2 / 3));
     },
     false},
    {"eightBitCodesSkippingPixels", [] { return skippingBmp(8); }, true},
    {"fourBitCodesSkippingPixels", [] { return skippingBmp(4); }, true},
};

void PrintTo(const BmpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Leaves freed blocks of `bytes`, filled with `pattern`, for the next
// allocations of that size to take.
void leaveFreedMemory(size_t bytes, unsigned char pattern)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(std::malloc(bytes));
        std::memset(blocks.back(), pattern, bytes);
    }
    for (void* block : blocks)
        std::free(block);
}

// The file decoded whole, after freed memory of the size of the reader's
// image (8 bits a pixel) was left holding `pattern`.
QImage decodedAmid(const QString& path, unsigned char pattern)
{
    leaveFreedMemory(size_t(bmpSize.width()) * size_t(bmpSize.height()), pattern);
    return ImageDecoder::read(path, 100000);
}

class CraftedBmp : public testing::TestWithParam<BmpCase> {};

} // namespace

// A BMP decodes to one picture however the memory it is decoded into was
// left; one whose data ends before its picture, or draws outside it, reads
// as nothing.
TEST_P(CraftedBmp, DecodesToOnePictureEveryTime)
{
    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("crafted.bmp"), GetParam().file());
    const QImage first = decodedAmid(path, 0x11);
    const QImage second = decodedAmid(path, 0xEE);
    EXPECT_EQ(!first.isNull(), GetParam().reads);
    EXPECT_EQ(!second.isNull(), GetParam().reads);
    EXPECT_TRUE(first == second) << "two decodes differ";
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedBmp, testing::ValuesIn(bmpCases),
                         [](const testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

namespace {

class SkippingBmp : public testing::TestWithParam<int> {};

} // namespace

// What the codes skip (to the end of a row, over a move, past the end of
// the picture) is transparent; what they draw has the palette's colours.
TEST_P(SkippingBmp, LeavesWhatItSkipsTransparent)
{
    const int bits = GetParam();
    ScopedLibrary library;
    const QImage image = ImageDecoder::read(library.write(QStringLiteral("skipping.bmp"), skippingBmp(bits)), 100000)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), bmpSize);
    const struct {
        QPoint at;
        QRgb expected;
    } samples[] = {
        {{0, imageRow(0)}, paletteColour(rowValue(0, bits))},   // a run
        {{21, imageRow(0)}, paletteColour(6)},                   // values as they are
        {{50, imageRow(0)}, 0},                                  // after an end of line
        {{0, imageRow(11)}, 0},                                  // a row moved over
        {{10, imageRow(13)}, 0},                                 // before where the move lands
        {{30, imageRow(13)}, paletteColour(rowValue(10, bits))}, // drawn after the move
        {{0, imageRow(45)}, 0},                                  // after the end of the picture
    };
    for (const auto& s : samples)
        EXPECT_EQ(image.pixel(s.at), s.expected) << s.at.x() << ", " << s.at.y();
}

INSTANTIATE_TEST_SUITE_P(Depths, SkippingBmp, testing::Values(4, 8),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Bits"; });

namespace {

constexpr QSize preview(1400, 1400);

struct FootprintCase {
    const char* name;
    QtFormatReader::Footprint footprint;
    qint64 bytes;
};

// Qt's image, its turned copy, its conversion to a pipeline format and the
// result, at their widest together.
const FootprintCase footprintCases[] = {
    // 8 bits a pixel read, converted to 32: both at once.
    {"runLengthBmpOf16000Squared", {{16000, 16000}, QImage::Format_Indexed8, false, preview}, 1'280'000'000},
    {"runLengthBmpOf8000Squared", {{8000, 8000}, QImage::Format_Indexed8, false, preview}, 320'000'000},
    // Already the pipeline's: the image and the result.
    {"opaqueBmpOf16000Squared", {{16000, 16000}, QImage::Format_RGB32, false, preview}, 1'031'840'000},
    {"turnedByTheReader", {{12000, 12000}, QImage::Format_RGB32, true, preview}, 1'152'000'000},
    // A reader that does not say is taken at 8 bytes a pixel.
    {"readerThatDoesNotSay", {{8000, 8000}, QImage::Format_Invalid, false, preview}, 768'000'000},
};

void PrintTo(const FootprintCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtReadFootprint : public testing::TestWithParam<FootprintCase> {};

} // namespace

TEST_P(QtReadFootprint, CountsEveryBufferHeldAtOnce)
{
    EXPECT_EQ(QtFormatReader::peakBytes(GetParam().footprint), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Decodes, QtReadFootprint, testing::ValuesIn(footprintCases),
                         [](const testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

// A run-length coded BMP of a few bytes that declares 16000 x 16000 pixels
// needs more than a decode may take once its 8-bit image and the 32-bit
// copy are counted: refused, whatever it is named. The same codes at a
// sixteenth of the pixels read.
TEST(QtFormatReader, RefusesARunLengthBmpWhoseBuffersPassTheBound)
{
    QByteArray codes;
    for (int row = 0; row < 100; ++row) // a run of 100 pixels in each of the first rows
        codes += QByteArray("\x64\x07\x00\x00", 4);
    codes += QByteArray("\x00\x01", 2);
    ScopedLibrary library;
    const QString bomb = library.write(QStringLiteral("bomb.jpg"), bmpFile({16000, 16000}, 8, rle8, codes));
    EXPECT_TRUE(ImageDecoder::read(bomb, 1400).isNull());
    EXPECT_TRUE(ImageDecoder::readRegion(bomb, QRectF(0, 0, 0.5, 0.5), QSize(700, 700)).isNull());

    const QString smaller = library.write(QStringLiteral("smaller.jpg"), bmpFile({4000, 4000}, 8, rle8, codes));
    EXPECT_EQ(ImageDecoder::read(smaller, 1400).size(), QSize(1400, 1400));
}
