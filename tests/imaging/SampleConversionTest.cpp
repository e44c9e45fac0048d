#include "fixtures/ColourReference.h"
#include "fixtures/ProfileFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/ImageDecoder.h"

#include <QColorSpace>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <QFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using ColourConversion::SampleConversion;

namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

QByteArray proPhoto()
{
    return QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
}

std::vector<quint16> samples16(int channels)
{
    return ColourReference::edgeSamples16(channels, 40000, 12345);
}

using ColourReference::reference16;

int level8(quint16 v)
{
    return (v * 255 + 32767) / 65535;
}

// The largest difference, in 8-bit levels, of 8-bit pixels from 16-bit sRGB.
int maxLevels(const std::vector<QRgb>& pixels, const std::vector<quint16>& reference)
{
    int most = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const QRgb p = pixels[i];
        const int channels[] = {qRed(p), qGreen(p), qBlue(p)};
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(channels[c] - level8(reference[i * 3 + size_t(c)])));
    }
    return most;
}

// `samples` (`channels` a pixel) laid out in rows of `width` pixels, the
// last row filled with black.
quint32 sampleAt(const std::vector<quint16>& samples, int channels, int width, int x, int y, int c)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c);
    return at < samples.size() ? samples[at] : 0;
}

// A profile Debian installs (the test packages of scripts/install-deps).
QByteArray installed(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CMYK profiles photos are converted through: the fixture's, and the
// press profiles Debian ships.
struct CmykProfile {
    const char* name;
    QByteArray icc;
};
std::vector<CmykProfile> cmykProfiles()
{
    return {{"print-like fixture", ColourFixtures::cmyk()},
            {"Ghostscript's default CMYK", installed("/usr/share/color/icc/ghostscript/default_cmyk.icc")},
            {"Ghostscript's PostScript CMYK", installed("/usr/share/color/icc/ghostscript/ps_cmyk.icc")},
            {"Ghostscript's grey to K", installed("/usr/share/color/icc/ghostscript/gray_to_k.icc")}};
}

} // namespace

// CMYK converts as Little CMS converts it, within a level, for every
// profile photos carry: 16-bit samples over every mix of edge levels and
// random ones, to 16-bit sRGB and to 8-bit pixels, in runs and one pixel at
// a time; 8-bit samples (JPEG's, stored either way up) over random ones.
TEST(SampleConversion, CmykIsLittleCmsWithinALevel)
{
    for (const CmykProfile& profile : cmykProfiles()) {
        SCOPED_TRACE(profile.name);
        ASSERT_FALSE(profile.icc.isEmpty()) << "profile not installed";
        const auto conversion = SampleConversion::cmyk16(profile.icc);
        ASSERT_TRUE(conversion);
        const std::vector<quint16> samples = ColourReference::edgeSamples16(4, 60000, 777);
        const int pixels = int(samples.size() / 4);
        const std::vector<quint16> expected = ColourReference::cmyk16(profile.icc, samples);

        std::vector<quint16> wide(expected.size(), 0);
        conversion->toSrgb16(samples.data(), wide.data(), pixels);
        int most = 0;
        for (size_t i = 0; i < wide.size(); ++i)
            most = std::max(most, std::abs(int(wide[i]) - int(expected[i])));
        EXPECT_LE(most, 257);

        std::vector<QRgb> out(size_t(pixels), 0), single(size_t(pixels), 0);
        conversion->toSrgb(samples.data(), out.data(), pixels);
        for (int x = 0; x < pixels; ++x)
            conversion->toSrgb(samples.data() + x * 4, single.data() + x, 1);
        EXPECT_LE(maxLevels(out, expected), 1);
        EXPECT_EQ(single, out);

        QImage bytes(509, 211, QImage::Format_RGB32); // rows of no multiple of 8 pixels
        std::mt19937 random(31);
        for (int y = 0; y < bytes.height(); ++y)
            for (int x = 0; x < bytes.width(); ++x)
                reinterpret_cast<QRgb*>(bytes.scanLine(y))[x] = QRgb(random());
        const auto cmyk = ColourConversion::CmykConversion::of(profile.icc);
        ASSERT_TRUE(cmyk);
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(inverted ? "inverted" : "not inverted");
            QImage image = bytes;
            ASSERT_TRUE(cmyk->toSrgb(image, inverted));
            QImage plain = bytes; // all four bytes turned, which invertPixels does not do to RGB32
            for (int y = 0; inverted && y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    reinterpret_cast<QRgb*>(plain.scanLine(y))[x] ^= 0xFFFFFFFFu;
            EXPECT_LE(ColourFixtures::maxDifference(image, ColourFixtures::cmykReference(plain, profile.icc)), 1);
        }
    }
}

// 16-bit RGB and grey convert at the precision they were stored in, within
// a level of Little CMS's own 16-bit conversion, to 8-bit pixels as to
// 16-bit samples; wide-gamut colours clipped at sRGB's edges included,
// where samples rounded to 8 bits first come out several levels off.
TEST(SampleConversion, SixteenBitRgbAndGreyConvertAtFullPrecision)
{
    const struct {
        const char* name;
        QByteArray icc;
        int channels;
        bool roundingFirstShows; // rounding to 8 bits before converting is over a level off
    } cases[] = {
        {"ProPhoto RGB", proPhoto(), 3, true},
        {"Display P3", ColourFixtures::displayP3(), 3, false},
        {"grey of gamma 1.8", ColourFixtures::grey(1.8), 1, false},
        {"grey with dot gain", ColourFixtures::dotGainGrey(), 1, false},
        // Tables and Lab, which Little CMS converts exactly only unoptimised.
        {"Adobe RGB in a lut16 of 33 points", ProfileFixtures::rgbTable(2, 33), 3, true},
        {"Adobe RGB in a lutAtoB of 17 points", ProfileFixtures::rgbTable(4, 17), 3, true},
        {"grey through Lab, L* even", ProfileFixtures::labGrey(1.0), 1, false},
        {"grey through Lab, gamma 2.2", ProfileFixtures::labGrey(2.2), 1, false},
        {"Gray-CIE_L, installed", installed("/usr/share/color/icc/Gray-CIE_L.icc"), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.icc.isEmpty()) << "profile not installed";
        const auto conversion =
            c.channels == 1 ? SampleConversion::grey16(c.icc) : SampleConversion::rgb16(c.icc);
        ASSERT_TRUE(conversion);
        const std::vector<quint16> samples = samples16(c.channels);
        const int pixels = int(samples.size()) / c.channels;
        const std::vector<quint16> expected = reference16(c.icc, samples, c.channels);

        std::vector<QRgb> out(size_t(pixels), 0);
        conversion->toSrgb(samples.data(), out.data(), pixels);
        EXPECT_LE(maxLevels(out, expected), 1);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](QRgb p) { return qAlpha(p) == 255; }));

        std::vector<quint16> wide(size_t(pixels) * 3, 0), single(wide.size(), 0);
        conversion->toSrgb16(samples.data(), wide.data(), pixels);
        int most = 0;
        for (size_t i = 0; i < wide.size(); ++i)
            most = std::max(most, std::abs(int(wide[i]) - int(expected[i])));
        EXPECT_LE(most, 257);
        // A pixel alone converts as it does among others.
        for (int x = 0; x < pixels; ++x)
            conversion->toSrgb16(samples.data() + x * c.channels, single.data() + x * 3, 1);
        EXPECT_EQ(single, wide);

        if (c.roundingFirstShows) {
            QImage rounded(pixels, 1, QImage::Format_RGB32);
            auto* row = reinterpret_cast<QRgb*>(rounded.scanLine(0));
            for (int x = 0; x < pixels; ++x) {
                const quint16* p = samples.data() + x * 3;
                row[x] = qRgb(level8(p[0]), level8(p[1]), level8(p[2]));
            }
            ASSERT_TRUE(ColourConversion::toSrgb(rounded, c.icc, ColourConversion::Samples::rgb));
            EXPECT_GT(maxLevels(std::vector<QRgb>(row, row + pixels), expected), 3);
        }
    }
}

// 8-bit pixels are exactly what the 16-bit samples of the same conversion
// round to, for every kind of conversion of ours (each has its own way to
// pixels): over edge and random samples, in one run of no multiple of 8
// pixels, and in runs of 1 to 17, most of whose pixels take the loops' one
// pixel at a time form rather than their eight at once.
TEST(SampleConversion, PixelsAreTheSixteenBitSamplesRounded)
{
    const struct {
        const char* name;
        std::optional<SampleConversion> conversion;
        int channels;
    } cases[] = {
        {"matrix RGB, ProPhoto", SampleConversion::rgb16(proPhoto()), 3},
        {"matrix grey", SampleConversion::grey16(ColourFixtures::grey(1.8)), 1},
        {"sampled RGB, lut16 of 33 points", SampleConversion::rgb16(ProfileFixtures::rgbTable(2, 33)), 3},
        {"sampled RGB, lutAtoB of 17 points", SampleConversion::rgb16(ProfileFixtures::rgbTable(4, 17)), 3},
        {"sampled grey through Lab", SampleConversion::grey16(ProfileFixtures::labGrey(2.2)), 1},
        {"CIELab", SampleConversion::lab16(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.conversion);
        std::vector<quint16> samples = ColourReference::edgeSamples16(c.channels, 6003, 4242);
        // Single levels beside the ends too, where the curves and the grid begin and end.
        for (const quint16 v : {1, 2, 255, 256, 257, 65278, 65279, 65533, 65534})
            samples.insert(samples.end(), size_t(c.channels), v);
        samples.resize(samples.size() / size_t(c.channels) / 8 * 8 * size_t(c.channels) + size_t(3 * c.channels));
        const int pixels = int(samples.size()) / c.channels;
        std::vector<quint16> wide(size_t(pixels) * 3);
        c.conversion->toSrgb16(samples.data(), wide.data(), pixels);
        std::vector<QRgb> expected(static_cast<size_t>(pixels));
        for (size_t x = 0; x < expected.size(); ++x) {
            const quint16* p = wide.data() + x * 3;
            // Little CMS's rounding of 16-bit results to 8 bits.
            const auto round = [](quint16 v) { return int((quint32(v) * 65281u + 8388608u) >> 24); };
            expected[x] = qRgb(round(p[0]), round(p[1]), round(p[2]));
        }
        std::vector<QRgb> out(size_t(pixels), 0);
        c.conversion->toSrgb(samples.data(), out.data(), pixels);
        EXPECT_EQ(out, expected);
        std::vector<QRgb> runs(size_t(pixels), 0);
        for (int done = 0, n = 1; done < pixels; done += n, n = n % 17 + 1)
            c.conversion->toSrgb(samples.data() + qsizetype(done) * c.channels, runs.data() + done,
                                 std::min(n, pixels - done));
        EXPECT_EQ(runs, expected);
    }
}

// Only a usable profile of the samples' own colour space, which does not
// convert sRGB to itself, makes a conversion: the others leave the samples
// to be rounded as they are.
TEST(SampleConversion, SixteenBitConversionNeedsAProfileThatChangesColours)
{
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    QByteArray cutShort = proPhoto();
    cutShort.truncate(cutShort.size() / 2);
    const struct {
        const char* name;
        QByteArray icc;
        bool rgb;
        bool grey;
    } cases[] = {
        {"none", {}, false, false},
        {"not a profile", QByteArray(600, 'x'), false, false},
        {"cut short", cutShort, false, false},
        {"sRGB", srgb, false, false},
        {"CMYK", ColourFixtures::cmyk(), false, false},
        {"ProPhoto RGB", proPhoto(), true, false},
        {"grey", ColourFixtures::grey(1.8), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SampleConversion::rgb16(c.icc).has_value(), c.rgb);
        EXPECT_EQ(SampleConversion::grey16(c.icc).has_value(), c.grey);
    }
}

// A 16-bit RGB or grey TIFF converts through its profile at the precision
// stored: within a level of Little CMS's own 16-bit conversion, at a wide
// gamut's clipped edges and in a linear profile's shadows too, which
// samples rounded to 8 bits first miss by several levels. Translucent
// pixels convert their plain colour, then take their alpha.
TEST(SampleConversion, SixteenBitTiffConvertsAtItsPrecision)
{
    constexpr quint16 associated = 1, unassociated = 2;
    const struct {
        const char* name;
        QByteArray icc;
        int channels;
        LibtiffWriter::TiffLayout layout;
        bool whiteIsZero;
    } cases[] = {
        {"ProPhoto RGB", proPhoto(), 3, {.bits = 16}, false},
        {"ProPhoto RGB, planes, tiles", proPhoto(), 3, {.bits = 16, .planar = true, .tiled = true}, false},
        {"ProPhoto RGB, tiles", proPhoto(), 3, {.bits = 16, .tiled = true}, false},
        {"linear grey, tiles", ColourFixtures::grey(1.0), 1, {.bits = 16, .tiled = true}, false},
        {"ProPhoto RGB, unassociated alpha", proPhoto(), 3, {.bits = 16, .extraSamples = {unassociated}}, false},
        {"ProPhoto RGB, associated alpha", proPhoto(), 3, {.bits = 16, .extraSamples = {associated}}, false},
        {"linear grey", ColourFixtures::grey(1.0), 1, {.bits = 16}, false},
        {"grey of gamma 1.8, white is zero", ColourFixtures::grey(1.8), 1, {.bits = 16}, true},
        {"grey of gamma 2.2, associated alpha", ColourFixtures::grey(2.2), 1,
         {.bits = 16, .extraSamples = {associated}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<quint16> samples = samples16(c.channels);
        const int width = 128;
        const int height = int((samples.size() / size_t(c.channels) + width - 1) / width);
        const bool hasAlpha = !c.layout.extraSamples.isEmpty();
        const bool isAssociated = c.layout.extraSamples.contains(associated);
        const auto alphaAt = [&](int x, int y) { return hasAlpha ? quint32((x * 977 + y * 5003) % 65536) : 65535u; };
        const auto stored = [&](int x, int y, int ch) -> quint32 {
            if (ch == c.channels)
                return alphaAt(x, y);
            quint32 v = sampleAt(samples, c.channels, width, x, y, ch);
            if (isAssociated)
                v = (v * alphaAt(x, y) + 32767) / 65535;
            return c.whiteIsZero ? (isAssociated ? alphaAt(x, y) : 65535) - v : v;
        };
        const int photometric =
            c.channels == 3 ? PHOTOMETRIC_RGB : c.whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        const ColourFixtures::TempFile tiff(
            LibtiffWriter::file(QSize(width, height), c.channels, photometric, c.icc, c.layout, stored));
        // Premultiplied as decoded: pixel() would divide the alpha back out.
        const QImage image =
            ImageDecoder::read(tiff.path, 100000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(image.size(), QSize(width, height));

        std::vector<quint16> all(size_t(width) * size_t(height) * size_t(c.channels));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    all[(size_t(y) * size_t(width) + size_t(x)) * size_t(c.channels) + size_t(ch)] =
                        quint16(sampleAt(samples, c.channels, width, x, y, ch));
        const std::vector<quint16> expected = reference16(c.icc, all, c.channels);
        int most = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
                const quint32 a = alphaAt(x, y);
                const int got[] = {qRed(p), qGreen(p), qBlue(p)};
                for (int ch = 0; ch < 3; ++ch) {
                    const quint32 colour = expected[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(ch)];
                    const int want = level8(quint16((colour * a + 32767) / 65535));
                    most = std::max(most, std::abs(got[ch] - want));
                }
            }
        EXPECT_LE(most, 1);
    }
}

namespace {

// A Lab value as a TIFF stores it and the CIELab it stands for.
struct StoredLab {
    quint16 samples[3];
    cmsCIELab lab;
};

// Every L, a and b a TIFF of `bits` can store, in steps: black to white,
// and a and b from -128 to 127 whatever the lightness, so most of the grid
// lies outside sRGB and is clipped.
std::vector<StoredLab> labGrid(int bits, bool iccLab)
{
    std::vector<StoredLab> grid;
    const int lSteps = bits == 8 ? 255 : 65535;
    for (int l = 0; l <= lSteps; l += lSteps / 30)
        for (int a = -128; a <= 127; a += 5)
            for (int b = -128; b <= 127; b += 5) {
                StoredLab v{};
                // 16-bit a and b step by 1/256: a fraction shows they are read so.
                const int a16 = a * 256 + (a < 127 ? 77 : 0), b16 = b * 256 + (b < 127 ? 203 : 0);
                v.lab = {100.0 * l / lSteps, bits == 8 ? double(a) : a16 / 256.0, bits == 8 ? double(b) : b16 / 256.0};
                v.samples[0] = quint16(l);
                if (bits == 16)
                    v.samples[1] = quint16(qint16(a16)), v.samples[2] = quint16(qint16(b16));
                else if (iccLab)
                    v.samples[1] = quint16(a + 128), v.samples[2] = quint16(b + 128);
                else
                    v.samples[1] = quint16(quint8(qint8(a))), v.samples[2] = quint16(quint8(qint8(b)));
                grid.push_back(v);
            }
    return grid;
}

} // namespace

// A Lab TIFF comes out as Little CMS's unoptimised conversion of its values
// from its Lab profile (D50) to sRGB, with the intent every photo converts
// with, within a level: over a dense grid of what 8 and 16-bit files store,
// signed or (8-bit ICCLab) offset a and b, colours far outside sRGB among
// them.
TEST(SampleConversion, LabTiffIsLittleCmsUnoptimisedWithinALevel)
{
    const struct {
        const char* name;
        int bits;
        bool iccLab;
    } cases[] = {{"8-bit CIELab", 8, false}, {"16-bit CIELab", 16, false}, {"8-bit ICCLab", 8, true}};
    const Profile lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    const cmsHTRANSFORM transform =
        cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_16, INTENT_PERCEPTUAL,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StoredLab> grid = labGrid(c.bits, c.iccLab);
        const int width = 256;
        const int height = int((grid.size() + width - 1) / width);
        const auto at = [&](int x, int y) -> const StoredLab& {
            return grid[std::min(grid.size() - 1, size_t(y) * size_t(width) + size_t(x))];
        };
        const ColourFixtures::TempFile tiff(LibtiffWriter::file(
            QSize(width, height), 3, c.iccLab ? PHOTOMETRIC_ICCLAB : PHOTOMETRIC_CIELAB, {}, {.bits = c.bits},
            [&](int x, int y, int ch) { return quint32(at(x, y).samples[ch]); }));
        const QImage image = ImageDecoder::read(tiff.path, 100000).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(width, height));
        int most = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                quint16 expected[3];
                cmsDoTransform(transform, &at(x, y).lab, expected, 1);
                const QRgb p = image.pixel(x, y);
                const int got[] = {qRed(p), qGreen(p), qBlue(p)};
                for (int ch = 0; ch < 3; ++ch)
                    most = std::max(most, std::abs(got[ch] - level8(expected[ch])));
            }
        EXPECT_LE(most, 1);
    }
    cmsDeleteTransform(transform);
}
