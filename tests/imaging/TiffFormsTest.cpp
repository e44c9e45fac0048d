#include "fixtures/LibtiffWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/TiffFixtures.h"
#include "imaging/base/ImageSize.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "imaging/decode/tiff/TiffReader.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using LibtiffWriter::TiffLayout;
using Compression = TiffLayout::Compression;

namespace {

constexpr int side = 96;

QImage picture()
{
    return ColourFixtures::picture(side, side);
}

// The bits of `v` as a floating-point number of 1 sign bit, `exponentBits`
// and `mantissaBits` (IEEE 754's layout), rounded to nearest; for the
// normal numbers and zeros a test writes.
quint32 floatBits(double v, int exponentBits, int mantissaBits)
{
    const quint32 sign = std::signbit(v) ? 1u << (exponentBits + mantissaBits) : 0;
    if (v == 0)
        return sign;
    int exponent = 0;
    const double fraction = std::frexp(std::abs(v), &exponent); // 0.5 <= fraction < 1
    const int bias = (1 << (exponentBits - 1)) - 1;
    quint64 mantissa = quint64(std::llround((fraction * 2 - 1) * std::ldexp(1.0, mantissaBits)));
    int biased = exponent - 1 + bias;
    if (mantissa >> mantissaBits) // rounded up to the next power of two
        mantissa = 0, ++biased;
    return sign | quint32(biased) << mantissaBits | quint32(mantissa);
}

// Not-a-number and infinity in the same layout.
quint32 specialBits(bool nan, int exponentBits, int mantissaBits)
{
    return ((1u << exponentBits) - 1) << mantissaBits | (nan ? 1u : 0u);
}

struct FloatForm {
    int bits;
    int exponentBits;
    int mantissaBits;
};
constexpr FloatForm half{16, 5, 10}, float24{24, 7, 16}, single{32, 8, 23};

// Level `level` (0...255) of an 8-bit picture as a floating-point sample of
// `form`, level / 255; the first row holds values outside 0...1, which
// clip, and not-a-number, which reads as 0 (see expectedOfFloats).
quint64 floatSample(const FloatForm& form, int level, int x, int y)
{
    if (form.bits == 64) {
        const double v = y == 0 ? (x % 4 == 0 ? 1.7 : x % 4 == 1 ? -0.3 : x % 4 == 2 ? std::nan("") : HUGE_VAL)
                                : level / 255.0;
        return std::bit_cast<quint64>(v);
    }
    if (y == 0 && x % 4 >= 2)
        return specialBits(x % 4 == 2, form.exponentBits, form.mantissaBits);
    const double v = y == 0 ? (x % 4 == 0 ? 1.7 : -0.3) : level / 255.0;
    return floatBits(v, form.exponentBits, form.mantissaBits);
}

QImage expectedOfFloats(const QImage& image, bool grey)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            if (y == 0) {
                const int v = x % 4 == 0 || x % 4 == 3 ? 255 : 0; // 1.7 and infinity; -0.3 and not-a-number
                out.setPixel(x, y, qRgb(v, v, v));
            } else if (grey) {
                out.setPixel(x, y, qRgb(qBlue(p), qBlue(p), qBlue(p)));
            }
        }
    return out;
}

QByteArray floatTiff(const FloatForm& form, bool grey, TiffLayout layout)
{
    const QImage image = picture();
    layout.bits = form.bits;
    layout.sampleFormat = SAMPLEFORMAT_IEEEFP;
    return LibtiffWriter::file(image.size(), grey ? 1 : 3, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB, {}, layout,
                               [&](int x, int y, int c) {
                                   const QRgb p = image.pixel(x, y);
                                   const int level = grey ? qBlue(p) : c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
                                   return floatSample(form, level, x, y);
                               });
}

// Signed samples: the picture's levels less 128, two's complement.
QByteArray signedTiff(int bits, bool grey)
{
    const QImage image = picture();
    TiffLayout layout{.bits = bits, .sampleFormat = SAMPLEFORMAT_INT};
    return LibtiffWriter::file(image.size(), grey ? 1 : 3, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB, {}, layout,
                               [&](int x, int y, int c) {
                                   const QRgb p = image.pixel(x, y);
                                   const int level = grey ? qBlue(p) : c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
                                   const qint64 v = qint64(level - 128) << (bits - 8);
                                   return quint64(v) & ((quint64(1) << bits) - 1);
                               });
}

// A palette of 2^bits colours (levels stepping through each channel's
// range) and the indexes of a pattern of them; its colour map of 16-bit
// entries, or of 8-bit ones as some writers store them.
struct Palette {
    int bits;
    bool eightBitEntries = false;
    int level(int channel, int index) const { return (index * (37 + 50 * channel) + 60 * channel) % 256; }
    int index(int x, int y) const { return (x * 7 + y * 13) % (1 << bits); }
    QList<quint16> map() const
    {
        QList<quint16> out;
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 1 << bits; ++i)
                out.append(quint16(level(channel, i) * (eightBitEntries ? 1 : 257)));
        return out;
    }
    QImage image(QSize size) const
    {
        QImage out(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int i = index(x, y);
                out.setPixel(x, y, qRgb(level(0, i), level(1, i), level(2, i)));
            }
        return out;
    }
};

QByteArray paletteTiff(const Palette& p, QSize size, TiffLayout layout = {})
{
    layout.bits = p.bits;
    layout.colourMap = p.map();
    return LibtiffWriter::file(size, 1, PHOTOMETRIC_PALETTE, {}, layout,
                               [&](int x, int y, int) { return quint64(p.index(x, y)); });
}

using TiffFixtures::Entries;

// An uncompressed RGB TIFF of the picture changed by `change`.
QByteArray changedTiff(const TiffLayout& layout, const std::function<void(Entries&)>& change)
{
    QByteArray tiff = LibtiffWriter::rgbTiff(picture(), layout);
    Entries entries(tiff);
    change(entries);
    return tiff;
}

const TiffLayout uncompressed{.compression = Compression::none, .stripRows = 14};
constexpr quint16 offsets = TIFFTAG_STRIPOFFSETS, counts = TIFFTAG_STRIPBYTECOUNTS;

// A form and what it must read as: `expected` within `tolerance` levels
// (mean, and largest), or nothing.
struct Form {
    const char* name;
    std::function<QByteArray()> file;
    std::function<QImage()> expected; // empty: unreadable
    double meanTolerance = 0;
    int maxTolerance = 1;
};

void PrintTo(const Form& form, std::ostream* os)
{
    *os << form.name;
}

const std::vector<Form>& forms()
{
    static const std::vector<Form> all{
        // Floating-point samples of 0...1, as HDR merges and stitchers write them.
        {"float32Rgb", [] { return floatTiff(single, false, {}); }, [] { return expectedOfFloats(picture(), false); }},
        {"float32GreyDeflateTilesPredictor3",
         [] {
             return floatTiff(single, true,
                              {.tiled = true, .compression = Compression::deflate, .floatingPointPredictor = true});
         },
         [] { return expectedOfFloats(picture(), true); }},
        {"float32RgbPlanesPredictor3",
         [] { return floatTiff(single, false, {.planar = true, .floatingPointPredictor = true}); },
         [] { return expectedOfFloats(picture(), false); }},
        {"halfFloatRgbDeflatePredictor3",
         [] { return floatTiff(half, false, {.compression = Compression::deflate, .floatingPointPredictor = true}); },
         [] { return expectedOfFloats(picture(), false); }},
        {"halfFloatGrey", [] { return floatTiff(half, true, {}); }, [] { return expectedOfFloats(picture(), true); }},
        {"float24Rgb", [] { return floatTiff(float24, false, {.compression = Compression::none}); },
         [] { return expectedOfFloats(picture(), false); }},
        {"float24GreyPredictor3", [] { return floatTiff(float24, true, {.floatingPointPredictor = true}); },
         [] { return expectedOfFloats(picture(), true); }},
        {"float64Grey", [] { return floatTiff({64, 11, 52}, true, {}); }, [] { return expectedOfFloats(picture(), true); }},
        // Signed samples wrap round when read as unsigned: refused.
        {"signed16Rgb", [] { return signedTiff(16, false); }, {}},
        {"signed8Grey", [] { return signedTiff(8, true); }, {}},
        // Lab encodings whose meaning the file leaves open, or that are not read.
        {"iccLab16",
         [] {
             return LibtiffWriter::file({side, side}, 3, PHOTOMETRIC_ICCLAB, {}, {.bits = 16},
                                        [](int x, int, int c) { return quint64(c == 0 ? x * 600 : 32768); });
         },
         {}},
        {"ituLab8",
         [] {
             return LibtiffWriter::file({side, side}, 3, PHOTOMETRIC_ITULAB, {}, {},
                                        [](int x, int, int c) { return quint64(c == 0 ? x * 2 : 128); });
         },
         {}},
        // Extra channels past the colours (saved selections, spot inks) are passed over.
        {"rgbWithSixSavedSelections", [] { return LibtiffWriter::rgbTiff(picture(), {.extraSamples = {0, 0, 0, 0, 0, 0}}); },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }},
        {"cmykWithFiveSpotChannels",
         [] {
             return LibtiffWriter::cmykTiff(ColourFixtures::cmykSamples(side), ColourFixtures::cmyk(),
                                            {.extraSamples = {0, 0, 0, 0, 0}});
         },
         [] {
             return ColourFixtures::decoded(
                 LibtiffWriter::cmykTiff(ColourFixtures::cmykSamples(side), ColourFixtures::cmyk(), false));
         }},
        {"rgbPlanesWithAnUnwrittenExtraPlane",
         [] { return LibtiffWriter::rgbTiff(picture(), {.planar = true, .extraSamples = {0}, .unwrittenPlane = 3}); },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }},
        {"rgbPlanesWithAnExtraPlaneNotListed",
         [] {
             return changedTiff({.planar = true, .extraSamples = {0}}, [](Entries& e) {
                 e.setCount(offsets, e.count(offsets) * 3 / 4);
                 e.setCount(counts, e.count(counts) * 3 / 4);
             });
         },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }},
        // Strips that are not where they say: the header or the directory would be read as pixels.
        {"stripAtOffsetZero", [] { return changedTiff(uncompressed, [](Entries& e) { e.setValue(offsets, 2, 0); }); },
         {}},
        {"bigTiffStripAtOffsetZero",
         [] {
             TiffLayout big = uncompressed;
             big.bigTiff = true;
             return changedTiff(big, [](Entries& e) { e.setValue(offsets, 2, 0); });
         },
         {}},
        {"bigTiffStripInsideItsHeader",
         [] {
             TiffLayout big = uncompressed;
             big.bigTiff = true;
             return changedTiff(big, [](Entries& e) { e.setValue(offsets, 0, 8); });
         },
         {}},
        {"lastStripAtOffsetZero",
         [] { return changedTiff(uncompressed, [](Entries& e) { e.setValue(offsets, e.count(offsets) - 1, 0); }); },
         {}},
        {"fewerOffsetsThanStrips",
         [] { return changedTiff(uncompressed, [](Entries& e) { e.setCount(offsets, e.count(offsets) * 3 / 7); }); },
         {}},
        {"fewerByteCountsThanStrips",
         [] { return changedTiff(uncompressed, [](Entries& e) { e.setCount(counts, e.count(counts) * 3 / 7); }); },
         {}},
        {"singleStripOneByteShort",
         [] {
             return changedTiff({.compression = Compression::none, .stripRows = side},
                                [](Entries& e) { e.setValue(counts, 0, e.value(counts, 0) - 1); });
         },
         {}},
        // A deflate strip whose byte count takes in zeros past its stream's end loses no pixel.
        {"deflateStripPaddedWithZeros",
         [] {
             QByteArray tiff = ColourFixtures::directoryFirst(
                                   LibtiffWriter::rgbTiff(picture(), {.compression = Compression::deflate,
                                                                      .stripRows = side}))
                                   .bytes;
             Entries(tiff).setValue(counts, 0, Entries(tiff).value(counts, 0) + 8);
             return tiff + QByteArray(8, '\0');
         },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }},
        // Palettes through their colour map, of 16-bit entries or 8-bit ones old writers store.
        {"palette8Bit", [] { return paletteTiff({8}, {side, side}); }, [] { return Palette{8}.image({side, side}); }},
        {"palette4BitDeflateTiles",
         [] { return paletteTiff({4}, {side, side}, {.tiled = true, .compression = Compression::deflate}); },
         [] { return Palette{4}.image({side, side}); }},
        {"palette16Bit", [] { return paletteTiff({16}, {side, side}); }, [] { return Palette{16}.image({side, side}); }},
        {"palette8BitOfEightBitEntries", [] { return paletteTiff({8, true}, {side, side}); },
         [] { return Palette{8, true}.image({side, side}); }},
        // YCbCr subsampled 2 x 2: stored, compressed losslessly, or as JPEG.
        {"ycbcrSubsampledUncompressed",
         [] { return LibtiffWriter::ycbcrTiff(picture(), {.compression = Compression::none, .stripRows = 8}); },
         [] { return LibtiffWriter::ycbcrStored(picture()); }, 0.5, 2},
        {"ycbcrSubsampledDeflate",
         [] { return LibtiffWriter::ycbcrTiff(picture(), {.compression = Compression::deflate, .stripRows = 16}); },
         [] { return LibtiffWriter::ycbcrStored(picture()); }, 0.5, 2},
        {"ycbcrSubsampledTurnedHalfRound", // libtiff's RGBA interface must not apply the orientation as well
         [] {
             return LibtiffWriter::ycbcrTiff(picture(),
                                             {.compression = Compression::none, .orientation = 3, .stripRows = 8});
         },
         [] { return LibtiffWriter::ycbcrStored(picture()).mirrored(true, true); }, 0.5, 2},
        {"ycbcrJpeg", [] { return LibtiffWriter::ycbcrTiff(picture(), {.compression = Compression::jpeg, .stripRows = 16}); },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }, 6, 255},
        {"rgbJpeg", [] { return LibtiffWriter::rgbTiff(picture(), {.compression = Compression::jpeg, .stripRows = 16}); },
         [] { return picture().convertToFormat(QImage::Format_RGB32); }, 4, 255},
    };
    return all;
}

class TiffForm : public testing::TestWithParam<Form> {};

} // namespace

// Every TIFF is decided by our own reader: each form reads as the picture it
// stores, at full size and reduced, or is unreadable at import and at every
// size, never a wrapped, garbled or borrowed picture.
TEST_P(TiffForm, ReadsAsItsPictureOrNotAtAll)
{
    const Form& form = GetParam();
    const QByteArray tiff = form.file();
    ASSERT_FALSE(tiff.isEmpty());
    const ColourFixtures::TempFile file(tiff, QStringLiteral("form.tif"));
    const QImage image = ColourFixtures::decoded(tiff);
    if (!form.expected) {
        EXPECT_TRUE(image.isNull());
        EXPECT_FALSE(ImageDecoder::uprightSize(file.path).has_value());
        EXPECT_TRUE(ImageDecoder::read(file.path, 40).isNull());
        return;
    }
    const QImage expected = form.expected();
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_LE(ColourFixtures::meanDifference(image, expected), form.meanTolerance + 1e-9);
    EXPECT_LE(ColourFixtures::maxDifference(image, expected), form.maxTolerance);
    const QImage reduced = ImageDecoder::read(file.path, side / 3);
    EXPECT_EQ(reduced.size(), QSize(side / 3, side / 3));
    EXPECT_LE(ColourFixtures::meanDifference(reduced, ImageDecoder::regionOf(expected, {0, 0, 1, 1}, reduced.size())),
              form.meanTolerance + 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, TiffForm, testing::ValuesIn(forms()),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

namespace {

// The bytes a 1400-px read of `tiff` holds at most, by the reader's own
// count; -1 when it does not decode the file.
qint64 heldReading(const QByteArray& tiff)
{
    const ColourFixtures::TempFile file(tiff, QStringLiteral("large.tif"));
    const auto opened = RegularFile::open(file.path);
    if (!opened)
        return -1;
    const TiffFile tiffFile(opened->map());
    QImage out;
    qint64 held = 0;
    const auto canvas = [](QImage::Format format) { return QImage(1400, 1400, format); };
    const auto outcome = TiffReader::readConverted(tiffFile, {}, QRectF(0, 0, 1, 1), canvas, out, &held);
    return outcome == TiffReader::Outcome::decoded && !out.isNull() ? held : -1;
}

} // namespace

// A large palette or YCbCr TIFF of a few hundred kilobytes is read a band
// at a time, the colour map and libtiff's RGBA interface included: what the
// read holds (canvas, band, blocks) is a small part of the whole image.
TEST(TiffForms, LargePaletteAndYCbCrAreReadABandAtATime)
{
    const QSize size(8000, 6000);
    const qint64 wholeImage = qint64(size.width()) * size.height() * 4;
    struct Case {
        const char* name;
        QByteArray tiff;
    };
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(qRgb(40, 160, 90));
    const Case cases[] = {
        {"palette", paletteTiff({8}, size, {.compression = Compression::deflate, .stripRows = 64})},
        {"ycbcr", LibtiffWriter::ycbcrTiff(flat, {.compression = Compression::deflate, .stripRows = 64})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.tiff.size(), qint64(4) << 20);
        const qint64 held = heldReading(c.tiff);
        EXPECT_GT(held, 0) << "read";
        EXPECT_LT(held, wholeImage / 4);
        EXPECT_LE(held, ImageSize::decodeMemoryLimit);
    }
}

// A tiled image shorter than one tile is read in one band shorter than a
// tile: only the band's rows of each tile are copied into it, never the
// tile's rows past the image (a band sized for its rows would be written
// past its end), whatever the samples a pixel.
TEST(TiffForms, TilesTallerThanTheImageFillOnlyItsRows)
{
    const QImage image = ColourFixtures::picture(300, 5);
    const struct {
        const char* name;
        TiffLayout layout;
    } cases[] = {
        {"rgb", {.tiled = true}},
        {"rgb with alpha, 16 bits", {.bits = 16, .tiled = true, .extraSamples = {EXTRASAMPLE_UNASSALPHA}}},
        {"rgb in planes", {.planar = true, .tiled = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage read = ColourFixtures::decoded(LibtiffWriter::rgbTiff(image, c.layout));
        ASSERT_EQ(read.size(), image.size());
        EXPECT_EQ(ColourFixtures::maxDifference(read, image.convertToFormat(QImage::Format_RGB32)), 0);
    }
}
