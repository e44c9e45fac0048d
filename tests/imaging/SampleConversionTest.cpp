#include "imaging/ColourFixtures.h"
#include "imaging/colour/ColourConversion.h"

#include <QColorSpace>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

using ColourConversion::SampleConversion;

namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

QByteArray proPhoto()
{
    return QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
}

// 16-bit samples, `channels` a pixel: every mix of levels from black to
// full, with steps near both ends where a wide gamut's saturated colours
// are clipped to sRGB's, then scattered values between.
std::vector<quint16> samples16(int channels)
{
    static const quint16 levels[] = {0, 90, 700, 3000, 9000, 20000, 33000, 47000, 58000, 63000, 65200, 65535};
    std::vector<quint16> out;
    const int count = int(std::size(levels));
    int mixes = 1;
    for (int c = 0; c < channels; ++c)
        mixes *= count;
    for (int i = 0; i < mixes; ++i)
        for (int c = 0, rest = i; c < channels; ++c, rest /= count)
            out.push_back(levels[rest % count]);
    quint32 seed = 12345;
    for (int i = 0; i < 4000 * channels; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(quint16(seed >> 16));
    }
    return out;
}

// Little CMS's own conversion of 16-bit samples to 16-bit sRGB with the
// intent every photo converts with, unoptimised: exact to its arithmetic.
std::vector<quint16> reference16(const QByteArray& icc, const std::vector<quint16>& samples, int channels)
{
    const Profile source(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())), cmsCloseProfile);
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    const cmsUInt32Number type = channels == 1 ? TYPE_GRAY_16 : TYPE_RGB_16;
    const cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), type, srgb.get(), TYPE_RGB_16, INTENT_PERCEPTUAL,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    const size_t pixels = samples.size() / size_t(channels);
    std::vector<quint16> out(pixels * 3);
    cmsDoTransform(transform, samples.data(), out.data(), cmsUInt32Number(pixels));
    cmsDeleteTransform(transform);
    return out;
}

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

} // namespace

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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

        std::vector<quint16> wide(size_t(pixels) * 3, 0);
        conversion->toSrgb16(samples.data(), wide.data(), pixels);
        int most = 0;
        for (size_t i = 0; i < wide.size(); ++i)
            most = std::max(most, std::abs(int(wide[i]) - int(expected[i])));
        EXPECT_LE(most, 257);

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
