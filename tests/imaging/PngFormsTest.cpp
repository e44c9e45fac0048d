#include "fixtures/ColourReference.h"
#include "imaging/ColourFixtures.h"
#include "imaging/PngFixtures.h"
#include "imaging/base/ImageSize.h"
#include "imaging/colour/ColourProfiles.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/png/PngReader.h"
#include "imaging/render/ImageResampler.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

#include <memory>
#include <vector>

namespace {

constexpr int side = 37; // odd, so interlaced passes and bit packing have partial ends

using PngFixtures::PngForm;

std::vector<PngForm> forms()
{
    std::vector<PngForm> all;
    const struct {
        const char* name;
        int type;
        std::vector<int> depths;
        bool keyable;
    } types[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
        {"RGB", PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    for (const auto& type : types)
        for (int depth : type.depths)
            for (bool transparency : {false, true})
                for (bool interlaced : {false, true})
                    if (!transparency || type.keyable)
                        all.push_back({type.name, type.type, depth, transparency, interlaced});
    return all;
}

// What a viewer shows at (x, y) of `form`'s fixture, 8 bits a channel,
// worked out from the samples written: scaled to 8 bits, a palette index
// looked up, the key colour transparent.
QRgb expectedPixel(const PngForm& form, int x, int y)
{
    const int max = (1 << form.depth) - 1;
    const auto eight = [&](int channel) {
        return (PngFixtures::written(x, y, channel, form.depth) * 255 + max / 2) / max;
    };
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) { // the palette PngFixtures writes
        const int i = PngFixtures::written(x, y, 0, form.depth);
        const int alpha = form.transparency ? uchar(i * 53) : 255;
        return qPremultiply(qRgba(uchar(i * 37), uchar(255 - i * 11), uchar(i * 101), alpha));
    }
    const int colours = form.colourType & PNG_COLOR_MASK_COLOR ? 3 : 1;
    const bool hasAlpha = form.colourType & PNG_COLOR_MASK_ALPHA;
    bool isKey = form.transparency;
    for (int c = 0; c < colours; ++c)
        isKey = isKey && PngFixtures::written(x, y, c, form.depth) == PngFixtures::keyed(c, form.depth);
    const int alpha = isKey ? 0 : hasAlpha ? eight(colours) : 255;
    return colours == 3 ? qPremultiply(qRgba(eight(0), eight(1), eight(2), alpha))
                        : qPremultiply(qRgba(eight(0), eight(0), eight(0), alpha));
}

} // namespace

// Every PNG form decodes to the colours its samples state (within a level
// of 16-bit rounding), the 16-bit keyed forms Qt 6.4's reader turns into
// stripes among them.
TEST(PngForms, EveryFormDecodesToItsSamples)
{
    QTemporaryDir dir;
    for (const PngForm& form : forms()) {
        SCOPED_TRACE(std::string(form.name) + " " + std::to_string(form.depth) + " bit"
                     + (form.transparency ? ", tRNS" : "") + (form.interlaced ? ", interlaced" : ""));
        const QString path = dir.filePath(QStringLiteral("form.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PngFixtures::file(form, side));
        file.close();
        // Compared as they are drawn, premultiplied: an unpremultiplied colour
        // under an alpha of 2 says nothing a person could see.
        const QImage actual = ImageDecoder::read(path, 1000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(actual.size(), QSize(side, side));
        int worst = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb a = reinterpret_cast<const QRgb*>(actual.constScanLine(y))[x];
                const QRgb e = expectedPixel(form, x, y);
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                                  std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            }
        EXPECT_LE(worst, 1);
    }
}

// A part of a PNG, and the PNG made smaller, come out as the same part and
// reduction of its whole picture: rows are read a band at a time, those
// above the part read and dropped, and translucent 16-bit rows made 8-bit
// band by band.
TEST(PngForms, PartsAndReductionsMatchTheWholePicture)
{
    const int edge = 150; // rows in more than one band
    const PngForm cases[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"keyed RGB", PNG_COLOR_TYPE_RGB, 16, true, false},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 4, true, false},
        {"RGBA, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.png"));
    for (const PngForm& form : cases) {
        SCOPED_TRACE(std::string(form.name) + " " + std::to_string(form.depth) + " bit");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PngFixtures::file(form, edge));
        file.close();
        QImage expected(edge, edge, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
                expected.setPixel(x, y, expectedPixel(form, x, y));

        const QImage part = ImageDecoder::readRegion(path, QRectF(0.5, 0.5, 0.5, 0.5), QSize(edge / 2, edge / 2));
        EXPECT_LE(ColourFixtures::maxDifference(part, expected.copy(edge / 2, edge / 2, edge / 2, edge / 2)), 1);
        const QImage reduced = ImageDecoder::read(path, edge / 3);
        ASSERT_EQ(reduced.size(), QSize(edge / 3, edge / 3));
        EXPECT_LE(ColourFixtures::maxDifference(reduced, ImageResampler::resampled(expected, reduced.size())), 1);
    }
}

namespace {

// The whole image at its stored size, as the reader fills it; null when refused.
QImage wholeImage(QByteArrayView png)
{
    const auto stored = PngReader::size(png);
    if (!stored)
        return {};
    QImage out;
    PngReader::readRegion(png, QRectF(0, 0, 1, 1), {}, [&](QImage::Format format) { return QImage(*stored, format); },
                          out);
    return out;
}

} // namespace

// A file libpng gives up on part way, in the header or in the pixels, reads
// as nothing, with everything made before the failure let go (the sanitizer
// build checks the latter).
TEST(PngForms, DamagedFileIsRefused)
{
    const QByteArray whole = PngFixtures::file({"keyed RGB", PNG_COLOR_TYPE_RGB, 16, true, false}, side);
    ASSERT_FALSE(wholeImage(whole).isNull());
    for (const qsizetype kept : {qsizetype(20), whole.size() / 2, whole.size() - 20}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(wholeImage(whole.left(kept)).isNull());
    }
}

// A damaged PNG is unreadable, in its header and in its pixels, and says
// nothing on the terminal: libpng prints its errors there unless the reader
// gives it a handler of its own.
TEST(PngForms, DamagedFilesAreRefusedWithoutAWord)
{
    const QByteArray whole = PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, side);
    const qsizetype imageData = whole.indexOf("IDAT") + 4;
    const auto changed = [&whole](qsizetype at) {
        QByteArray bytes = whole;
        bytes[at] = char(bytes[at] ^ 0x5A);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        bool sized; // damaged only past the chunks its size is read from
    } cases[] = {
        {"cut inside its image data", whole.left(imageData + 40), false},
        {"header's checksum wrong", changed(8 + 8 + 13), false},
        {"a byte of image data changed", changed(imageData + 10), true},
        {"an unknown critical chunk", ColourFixtures::withPngChunk(whole, "CRIT", "data"), false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        testing::internal::CaptureStderr();
        const bool sized = ImageDecoder::uprightSize(path).has_value();
        const bool read = !ImageDecoder::read(path, 1000).isNull();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sized, c.sized);
        EXPECT_FALSE(read);
        EXPECT_EQ(printed, "");
    }
}

namespace {

// `png` whole on a canvas of `canvasSize`, with the most the read held at once.
struct Held {
    PngReader::Outcome outcome;
    QImage image;
    qint64 bytes = 0;
};

Held readHeld(const QByteArray& png, QSize canvasSize)
{
    Held held;
    const auto canvas = [canvasSize](QImage::Format format) { return QImage(canvasSize, format); };
    held.outcome = PngReader::readRegion(png, QRectF(0, 0, 1, 1), {}, canvas, held.image, &held.bytes);
    return held;
}

} // namespace

// Everything a read holds at once counts against the decode bound: an
// interlaced file is held whole, in as few bytes a pixel as keep its
// samples (one for grey, three for RGB), so one of 16000 x 16000 reads at
// 4096 px within the bound unless its pixels need four bytes (with the
// canvas it would pass it: refused before its image is made).
TEST(PngForms, ReadsHoldNoMoreThanTheDecodeBound)
{
    const int edge = 16000;
    const struct {
        const char* name;
        int colourType;
        int depth;
        bool interlaced;
        bool readable;
        qint64 atMost; // what the read may hold, image and canvas included
    } cases[] = {
        {"interlaced RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, qint64(128) << 20},
        {"interlaced RGB", PNG_COLOR_TYPE_RGB, 8, true, true, ImageSize::decodeMemoryLimit},
        {"interlaced 1-bit grey", PNG_COLOR_TYPE_GRAY, 1, true, true, qint64(400) << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = PngFixtures::zeros(edge, edge, c.colourType, c.depth, c.interlaced);
        const Held held = readHeld(png, QSize(4096, 4096));
        EXPECT_EQ(held.outcome == PngReader::Outcome::decoded, c.readable);
        EXPECT_LE(held.bytes, c.atMost);
        if (c.readable) { // all samples zero: black
            EXPECT_EQ(held.image.pixel(500, 500), 0xFF000000u);
        }
    }
}

// An interlaced file reads as the same file written row after row, whole
// and reduced, in every layout a read holds it in.
TEST(PngForms, InterlacedFilesReadAsTheirPlainForms)
{
    const int edge = 300;
    const PngForm cases[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"keyed palette", PNG_COLOR_TYPE_PALETTE, 4, true, false},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    };
    for (PngForm form : cases) {
        SCOPED_TRACE(form.name);
        const QByteArray plain = PngFixtures::file(form, edge);
        form.interlaced = true;
        const QByteArray interlaced = PngFixtures::file(form, edge);
        for (const QSize size : {QSize(edge, edge), QSize(111, 111)}) {
            const Held a = readHeld(plain, size);
            const Held b = readHeld(interlaced, size);
            ASSERT_EQ(a.outcome, PngReader::Outcome::decoded);
            ASSERT_EQ(b.outcome, PngReader::Outcome::decoded);
            EXPECT_EQ(a.image, b.image);
        }
    }
}

// Text chunks are skipped, never inflated: a compressed one of 7 MB of text
// costs the read nothing.
TEST(PngForms, TextChunksAreNeverInflated)
{
    const QByteArray png = PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, side);
    const QByteArray text = QByteArray("Comment\0\0", 9) + qCompress(QByteArray(7 << 20, 'x')).mid(4);
    const Held plain = readHeld(png, QSize(side, side));
    const Held withText = readHeld(ColourFixtures::withPngChunk(png, "zTXt", text), QSize(side, side));
    ASSERT_EQ(withText.outcome, PngReader::Outcome::decoded);
    EXPECT_EQ(withText.image, plain.image);
    EXPECT_EQ(withText.bytes, plain.bytes);
}

namespace {

// Little CMS's own 16-bit conversion of the samples, rounded to 8-bit pixels.
std::vector<QRgb> referencePixels(const QByteArray& icc, const std::vector<quint16>& samples, int channels)
{
    const std::vector<quint16> out = ColourReference::reference16(icc, samples, channels);
    const auto level = [](quint16 v) { return (v * 255 + 32767) / 65535; };
    std::vector<QRgb> rgb;
    for (size_t i = 0; i < out.size() / 3; ++i)
        rgb.push_back(qRgb(level(out[3 * i]), level(out[3 * i + 1]), level(out[3 * i + 2])));
    return rgb;
}

} // namespace

// 16-bit colours are converted through their profile at the precision
// stored, to within a level of Little CMS's own 16-bit conversion, at a
// wide gamut's saturated edges too: rounded to 8 bits first, a dark or
// clipped colour of a wide gamut lands levels away.
TEST(PngForms, SixteenBitColoursConvertAsStored)
{
    const QByteArray proPhoto = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
    const QByteArray wide = ColourProfiles::rgb({0.3127, 0.3290, 0.73, 0.27, 0.12, 0.86, 0.14, 0.04},
                                                {ColourProfiles::ToneCurve::Kind::power, 1.8});
    const QByteArray linearGrey = ColourProfiles::grey({ColourProfiles::ToneCurve::Kind::power, 1.0});
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_FALSE(linearGrey.isEmpty());
    const struct {
        const char* name;
        int colourType;
        QByteArray icc;
        bool interlaced;
    } cases[] = {
        {"RGB, ProPhoto", PNG_COLOR_TYPE_RGB, proPhoto, false},
        {"RGB, ProPhoto, interlaced", PNG_COLOR_TYPE_RGB, proPhoto, true},
        {"RGB, wide primaries", PNG_COLOR_TYPE_RGB, wide, false},
        {"RGBA, wide primaries", PNG_COLOR_TYPE_RGB_ALPHA, wide, false},
        {"grey, linear", PNG_COLOR_TYPE_GRAY, linearGrey, false},
        {"grey+alpha, linear, interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, linearGrey, true},
    };
    const int width = 64;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool alpha = c.colourType & PNG_COLOR_MASK_ALPHA;
        const int colours = c.colourType & PNG_COLOR_MASK_COLOR ? 3 : 1;
        std::vector<quint16> colour = ColourReference::edgeSamples16(colours, 2000, 2024);
        colour.resize(colour.size() / size_t(width * colours) * size_t(width * colours)); // whole rows
        std::vector<quint16> stored; // an opaque alpha after each pixel's colour when the form has one
        for (size_t i = 0; i < colour.size(); i += size_t(colours)) {
            stored.insert(stored.end(), colour.begin() + qsizetype(i), colour.begin() + qsizetype(i) + colours);
            if (alpha)
                stored.push_back(65535);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PngFixtures::file16(c.colourType, width, stored, c.interlaced, c.icc));
        file.close();
        const std::vector<QRgb> expected = referencePixels(c.icc, colour, colours);
        const QImage actual = ImageDecoder::read(path, 1000);
        ASSERT_EQ(actual.size(), QSize(width, int(expected.size()) / width));
        int worst = 0;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb e = expected[size_t(y * width + x)];
                worst = std::max({worst, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                  std::abs(qBlue(a) - qBlue(e))});
            }
        EXPECT_LE(worst, 1);
    }
}
