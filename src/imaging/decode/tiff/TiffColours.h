#pragma once

#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "imaging/decode/tiff/TiffSamples.h"

#include <QByteArray>
#include <QRgb>

#include <optional>
#include <vector>

// The 8-bit pixels a TIFF's samples (as TiffSamples hands them over) stand
// for, premultiplied when the file keeps an alpha. CMYK and Lab come out in
// sRGB: CMYK goes through the file's CMYK profile; without a usable one it
// is converted as Qt's reader converts 8-bit CMYK (R = (255 - C)(255 - K) /
// 255, rounded down), at the samples' full precision. Lab goes through
// Little CMS's Lab profile. RGB and grey of more than 8 bits with a profile
// that changes colours go through it at the precision stored; others come
// out as stored, each sample rounded to 8 bits, in the colours the file's
// own profile describes (converted once resampled: cheaper, and as exact
// for 8-bit samples). A palette's indexes come out as the RGB its colour
// map gives them. Lab is relative to the file's white point (its
// WhitePoint tag, D50 when it has none; ImageMagick writes D65): other
// than D50, it is adapted to D50 with the Bradford transform, as Little
// CMS's cmsAdaptToIlluminant adapts it, before its conversion.
class TiffColours {
public:
    enum class Space {
        cmyk, // separated, the CMYK ink set; 0 is no ink
        cieLab, // L unsigned, a and b signed
        iccLab, // 8-bit: L unsigned, a and b offset by 128
        rgb,
        palette, // an index a pixel into the file's colour map of RGB
        grey, // black is zero
        whiteIsZeroGrey,
    };

    // The space of a TIFF's samples when it is one of these.
    static std::optional<Space> of(const TiffFile& tiff);
    // Samples a pixel of the space (a palette's one is its index).
    static int colours(Space space);
    // Whether pixels of the space come out in sRGB, not in the file's own
    // colours, whatever their profile.
    static bool isConverted(Space space);

    // A palette's colour map is read from `tiff`, and Lab's white point;
    // nothing when a palette has no map or a white point is no colour.
    static std::optional<TiffColours> of(const TiffFile& tiff, Space space, int bits, TiffSamples::Alpha alpha,
                                         const QByteArray& icc);

    TiffColours(Space space, int bits, TiffSamples::Alpha alpha, const QByteArray& icc);

    // Whether these pixels come out in sRGB: of a space always converted,
    // or RGB and grey converted at their precision through their profile.
    bool isInSrgb() const;

    // The conversion to sRGB of pixels whose colour samples need nothing
    // else first (RGB, grey and CMYK with no alpha, black at zero): what a
    // reader may apply to samples as it packs them; none for any other.
    std::optional<ColourConversion::SampleConversion> plainConversion() const;

    // `width` pixels: their colour samples (overwritten on the way) and
    // alpha (or null) into `out`.
    void convert(quint16* colours, const quint16* alpha, QRgb* out, int width) const;

private:
    bool readMap(const TiffFile& tiff);
    bool readWhitePoint(const TiffFile& tiff);
    void adaptToD50(quint16* colours, int width) const;
    void throughMap(const quint16* indexes, const quint16* alpha, QRgb* out, int width) const;
    void toIccLab(quint16* colours, int width) const;
    void asStored(const quint16* colours, const quint16* alpha, QRgb* out, int width) const;
    void throughProfile(quint16* colours, const quint16* alpha, QRgb* out, int width) const;

    Space space_;
    int bits_;
    TiffSamples::Alpha alpha_;
    // None: CMYK without a usable profile, RGB and grey of 8 bits or fewer
    // or whose profile leaves them as they are.
    std::optional<ColourConversion::SampleConversion> conversion_;
    std::vector<quint16> map_; // a palette's red, green and blue of each index, 16 bits each
    // Lab's white point as XYZ and the Bradford matrix (rows) from it to
    // D50; none when the white point is D50.
    struct Adaptation {
        double white[3];
        double matrix[9];
    };
    std::optional<Adaptation> adaptation_;
};
