#include "imaging/decode/tiff/TiffColours.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace {

// 16-bit values rounded to 8 bits as the samples are (all are within 16 bits).
constexpr auto level8 = TiffSamples::level8;

constexpr int cmykChannels = 4;

// Inks multiplied by their coverage, divided back: a profile describes ink,
// not ink times coverage.
void unpremultiply(quint16* colours, const quint16* alpha, int width)
{
    for (int x = 0; x < width; ++x) {
        const quint32 a = alpha[x];
        for (int c = 0; a > 0 && c < cmykChannels; ++c) {
            quint16& v = colours[x * cmykChannels + c];
            v = quint16(std::min<quint32>(65535, (quint32(v) * 65535 + a / 2) / a));
        }
    }
}

void premultiply(const quint16* alpha, QRgb* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = out[x];
        out[x] = qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), level8(alpha[x])));
    }
}

// CMYK without a profile, as Qt's reader converts it: (65535 - C)(65535 -
// K) / 65535, in 8-bit levels; samples widened from 8 bits give exactly
// what its 8-bit arithmetic does.
void cmykAsQtDoes(const quint16* colours, QRgb* out, int width)
{
    constexpr quint64 scale = quint64(65535) * 257;
    for (int x = 0; x < width; ++x) {
        const quint16* p = colours + x * cmykChannels;
        const quint64 white = 65535 - p[3];
        const auto level = [&](quint16 ink) { return int((65535 - ink) * white / scale); };
        out[x] = qRgb(level(p[0]), level(p[1]), level(p[2]));
    }
}

} // namespace

std::optional<TiffColours::Space> TiffColours::of(const TiffFile& tiff)
{
    switch (tiff.field(TIFFTAG_PHOTOMETRIC)) {
    case PHOTOMETRIC_RGB:
        return Space::rgb;
    case PHOTOMETRIC_PALETTE:
        return Space::palette;
    case PHOTOMETRIC_MINISBLACK:
        return Space::grey;
    case PHOTOMETRIC_MINISWHITE:
        return Space::whiteIsZeroGrey;
    case PHOTOMETRIC_SEPARATED:
        if (tiff.field(TIFFTAG_INKSET) == INKSET_CMYK && tiff.field(TIFFTAG_SAMPLESPERPIXEL) >= cmykChannels)
            return Space::cmyk;
        return std::nullopt;
    case PHOTOMETRIC_CIELAB:
        return Space::cieLab;
    case PHOTOMETRIC_ICCLAB: // 16-bit ICCLab may follow ICC version 2 or 4, which the file leaves unsaid
        return tiff.field(TIFFTAG_BITSPERSAMPLE) == 8 ? std::optional(Space::iccLab) : std::nullopt;
    default:
        return std::nullopt;
    }
}

int TiffColours::colours(Space space)
{
    switch (space) {
    case Space::cmyk:
        return 4;
    case Space::grey:
    case Space::whiteIsZeroGrey:
    case Space::palette:
        return 1;
    default:
        return 3;
    }
}

bool TiffColours::isConverted(Space space)
{
    return space == Space::cmyk || space == Space::cieLab || space == Space::iccLab;
}

TiffColours::TiffColours(Space space, int bits, TiffSamples::Alpha alpha, const QByteArray& icc)
    : space_(space), bits_(bits), alpha_(alpha)
{
    if (space == Space::cmyk)
        conversion_ = ColourConversion::SampleConversion::cmyk16(icc);
    else if (isConverted(space))
        conversion_ = ColourConversion::SampleConversion::lab16();
    else if (bits > 8 && space != Space::palette) // 12, 16, 32 bits and floating point, which arrive as 16-bit samples
        conversion_ = colours(space) == 1 ? ColourConversion::SampleConversion::grey16(icc)
                                          : ColourConversion::SampleConversion::rgb16(icc);
}

bool TiffColours::isInSrgb() const
{
    return isConverted(space_) || conversion_;
}

std::optional<ColourConversion::SampleConversion> TiffColours::plainConversion() const
{
    const bool plain = space_ == Space::rgb || space_ == Space::grey || space_ == Space::cmyk;
    return plain && alpha_ == TiffSamples::Alpha::none ? conversion_ : std::nullopt;
}

std::optional<TiffColours> TiffColours::of(const TiffFile& tiff, Space space, int bits, TiffSamples::Alpha alpha,
                                           const QByteArray& icc)
{
    TiffColours colours(space, bits, alpha, icc);
    if (space == Space::palette && !colours.readMap(tiff))
        return std::nullopt;
    if ((space == Space::cieLab || space == Space::iccLab) && !colours.readWhitePoint(tiff))
        return std::nullopt;
    return colours;
}

// The WhitePoint tag's chromaticity (x, y); false when it is none. A white
// point of D50's chromaticity, to the precision a file stores it in, needs
// no adaptation.
bool TiffColours::readWhitePoint(const TiffFile& tiff)
{
    float* xy = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_WHITEPOINT, &xy) || !xy)
        return true;
    const double x = xy[0], y = xy[1];
    if (!std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0 || x + y >= 1)
        return false;
    const cmsCIExyY* d50 = cmsD50_xyY();
    if (std::abs(x - d50->x) < 1e-4 && std::abs(y - d50->y) < 1e-4)
        return true;
    const cmsCIExyY point{x, y, 1.0};
    cmsCIEXYZ white;
    cmsxyY2XYZ(&white, &point);
    Adaptation adaptation{{white.X, white.Y, white.Z}, {}};
    // The adaptation is linear: its matrix's columns are the axes adapted.
    for (int column = 0; column < 3; ++column) {
        const cmsCIEXYZ axis{column == 0 ? 1.0 : 0.0, column == 1 ? 1.0 : 0.0, column == 2 ? 1.0 : 0.0};
        cmsCIEXYZ adapted;
        if (!cmsAdaptToIlluminant(&adapted, &white, cmsD50_XYZ(), &axis))
            return false;
        adaptation.matrix[column] = adapted.X;
        adaptation.matrix[3 + column] = adapted.Y;
        adaptation.matrix[6 + column] = adapted.Z;
    }
    adaptation_ = adaptation;
    return true;
}

// Lab in ICC's 16-bit encoding, relative to the file's white point, to the
// same relative to D50.
void TiffColours::adaptToD50(quint16* colours, int width) const
{
    const Adaptation& a = *adaptation_;
    const cmsCIEXYZ white{a.white[0], a.white[1], a.white[2]};
    for (qsizetype i = 0; i < qsizetype(width) * 3; i += 3) {
        cmsCIELab lab;
        cmsLabEncoded2Float(&lab, colours + i);
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&white, &xyz, &lab);
        const double* m = a.matrix;
        const cmsCIEXYZ adapted{m[0] * xyz.X + m[1] * xyz.Y + m[2] * xyz.Z, m[3] * xyz.X + m[4] * xyz.Y + m[5] * xyz.Z,
                                m[6] * xyz.X + m[7] * xyz.Y + m[8] * xyz.Z};
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &adapted);
        cmsFloat2LabEncoded(colours + i, &lab);
    }
}

// The colour map: 16-bit levels, or 8-bit ones where every entry is below
// 256, as some writers store them (libtiff's own reader takes them so).
bool TiffColours::readMap(const TiffFile& tiff)
{
    quint16 *red = nullptr, *green = nullptr, *blue = nullptr;
    if (bits_ > 16 || !TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
        return false;
    const qsizetype entries = qsizetype(1) << bits_;
    map_.resize(size_t(entries * 3));
    bool eightBit = true;
    for (qsizetype i = 0; i < entries; ++i) {
        map_[size_t(i * 3)] = red[i], map_[size_t(i * 3 + 1)] = green[i], map_[size_t(i * 3 + 2)] = blue[i];
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    if (eightBit)
        for (quint16& v : map_)
            v = quint16(v * 257);
    return true;
}

void TiffColours::throughMap(const quint16* indexes, const quint16* alpha, QRgb* out, int width) const
{
    std::vector<quint16> rgb(size_t(width) * 3);
    for (qsizetype x = 0; x < width; ++x)
        std::copy_n(map_.data() + qsizetype(indexes[x]) * 3, 3, rgb.data() + x * 3);
    asStored(rgb.data(), alpha, out, width);
}

void TiffColours::convert(quint16* colours, const quint16* alpha, QRgb* out, int width) const
{
    if (space_ == Space::palette) {
        throughMap(colours, alpha, out, width);
        return;
    }
    if (!isConverted(space_)) {
        if (conversion_)
            throughProfile(colours, alpha, out, width);
        else
            asStored(colours, alpha, out, width);
        return;
    }
    if (alpha && alpha_ == TiffSamples::Alpha::associated && space_ == Space::cmyk)
        unpremultiply(colours, alpha, width);
    if (space_ == Space::cieLab)
        toIccLab(colours, width);
    if (adaptation_)
        adaptToD50(colours, width);
    if (conversion_)
        conversion_->toSrgb(colours, out, width);
    else
        cmykAsQtDoes(colours, out, width);
    if (alpha)
        premultiply(alpha, out, width);
}

// Signed a and b (8-bit ones widened) to ICC's encoding, where 0 is 0x8080;
// L is already in it. 16-bit a and b step by 1/256.
void TiffColours::toIccLab(quint16* colours, int width) const
{
    for (qsizetype i = 0; i < qsizetype(width) * 3; i += 3)
        for (qsizetype c = i + 1; c < i + 3; ++c) {
            const quint16 v = colours[c];
            if (bits_ == 8)
                colours[c] = quint16(((v >> 8) ^ 0x80) * 257);
            else
                colours[c] = quint16(std::min(65535, ((qint16(v) + 32768) * 257 + 128) / 256));
        }
}

// RGB or grey rounded to 8 bits. Colours multiplied by their alpha stay so
// (never above it); others are multiplied by it once rounded, as Qt
// premultiplies 8-bit pixels. White-is-zero grey counts down from white,
// which is the alpha itself when the colours are multiplied by it.
void TiffColours::asStored(const quint16* colours, const quint16* alpha, QRgb* out, int width) const
{
    const bool grey = space_ == Space::grey || space_ == Space::whiteIsZeroGrey;
    const bool associated = alpha && alpha_ == TiffSamples::Alpha::associated;
    for (int x = 0; x < width; ++x) {
        const quint16* p = colours + qsizetype(x) * (grey ? 1 : 3);
        const quint32 a = alpha ? alpha[x] : 65535;
        const quint32 white = associated ? a : 65535;
        const auto level = [&](quint16 v) {
            const quint32 c = std::min<quint32>(v, white);
            return level8(space_ == Space::whiteIsZeroGrey ? white - c : c);
        };
        const int r = level(p[0]);
        const QRgb pixel = grey ? qRgba(r, r, r, level8(a)) : qRgba(r, level(p[1]), level(p[2]), level8(a));
        out[x] = alpha && !associated ? qPremultiply(pixel) : pixel;
    }
}

// RGB or grey through the file's profile at 16 bits. A profile describes
// plain colours: white-is-zero grey is counted up from black and colours
// multiplied by their alpha divided back first; translucent pixels are
// multiplied by their alpha at 16 bits, then rounded.
void TiffColours::throughProfile(quint16* colours, const quint16* alpha, QRgb* out, int width) const
{
    const int perPixel = TiffColours::colours(space_);
    const bool associated = alpha && alpha_ == TiffSamples::Alpha::associated;
    for (int x = 0; x < width; ++x) {
        const quint32 a = alpha ? alpha[x] : 65535;
        const quint32 white = associated ? a : 65535;
        for (int c = 0; c < perPixel; ++c) {
            quint16& v = colours[qsizetype(x) * perPixel + c];
            quint32 plain = std::min<quint32>(v, white);
            if (space_ == Space::whiteIsZeroGrey)
                plain = white - plain;
            if (associated)
                plain = a > 0 ? (plain * 65535 + a / 2) / a : 0;
            v = quint16(plain);
        }
    }
    if (!alpha) {
        conversion_->toSrgb(colours, out, width);
        return;
    }
    constexpr int run = 256;
    quint16 srgb[run * 3];
    for (int done = 0; done < width; done += run) {
        const int n = std::min(run, width - done);
        conversion_->toSrgb16(colours + qsizetype(done) * perPixel, srgb, n);
        for (int x = 0; x < n; ++x) {
            const quint32 a = alpha[done + x];
            const auto level = [&](int c) { return level8((quint32(srgb[x * 3 + c]) * a + 32767) / 65535); };
            out[done + x] = qRgba(level(0), level(1), level(2), level8(a));
        }
    }
}
