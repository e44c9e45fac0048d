#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>

// The one colour step of the pipeline: a photo's pixels, decoded in the
// colours its embedded profile describes, converted to sRGB (the space every
// frame is drawn and exported in). Perceptual intent with black-point
// compensation: for the matrix profiles of cameras and phones (Display P3,
// Adobe RGB) it equals relative colorimetric; for table profiles (CMYK print
// profiles, camera LUTs) it maps out-of-gamut colours and paper black
// smoothly instead of clipping them.
//
// One transform is built per distinct profile and kept while photos use it;
// a profile that converts sRGB to itself (within one level) is remembered as
// such and costs nothing. A profile that cannot be read, does not match the
// pixels (grey or CMYK on RGB data, RGB on grey or CMYK) or cannot be used
// is ignored: the photo then shows as untagged, that is sRGB.
namespace ColourConversion {

// What a file stores a pixel as; only a profile of that colour space
// describes it. `cmyk16`, `rgb16` and `grey16` are samples of 16 bits, as
// SampleConversion takes them; readers report samples of any depth as
// `cmyk`, `rgb` or `grey`.
enum class Samples { grey, rgb, cmyk, cmyk16, rgb16, grey16 };

// Converts `image` (Format_RGB32 or Format_ARGB32_Premultiplied) in place
// from the colours `icc` describes to sRGB. `samples` is what the file
// stored: RGB, or grey (held here in three equal channels), which only a
// grey profile fits. True when pixels were converted; false when `icc` is
// empty, sRGB, unusable, not of the samples' colour space, `samples` is
// CMYK (see CmykConversion) or the format is another.
bool toSrgb(QImage& image, const QByteArray& icc, Samples samples);

// A built conversion to sRGB, shared with the transforms kept for its profile.
struct Transform;

// CMYK samples, 4 bytes a pixel in memory order C, M, Y, K (as libjpeg gives
// them), held in a Format_RGB32 image, converted in place to sRGB through a
// CMYK profile. Found once for a photo: whether there is one tells a reader
// to hand CMYK over, and the same one converts what it hands over.
class CmykConversion {
public:
    // Nothing when `icc` is not a usable CMYK profile.
    static std::optional<CmykConversion> of(const QByteArray& icc);

    // `inverted` when 0 means full ink, as Adobe's JPEG files store it. False
    // (the image untouched) when `image` is not such an image.
    bool toSrgb(QImage& image, bool inverted) const;

private:
    explicit CmykConversion(std::shared_ptr<const Transform> transform);

    std::shared_ptr<const Transform> transform_;
};

// Samples the 32-bit pixel formats do not hold, converted to sRGB a run of
// pixels at a time as a reader hands them over: CMYK of 16 bits a sample
// (0 no ink) through a CMYK profile; RGB and grey of 16 bits through an RGB
// or grey profile, at the precision they were stored in rather than rounded
// first; and CIELab (D50) through Little CMS's Lab profile, in ICC's 16-bit
// encoding (L 0...100 as 0...65535, a and b -128...127 as 0...65535 with 0
// at 0x8080). With the intent of every photo; the transform is shared, so
// rows may convert on several threads.
class SampleConversion {
public:
    // Nothing when `icc` is not a usable CMYK profile.
    static std::optional<SampleConversion> cmyk16(const QByteArray& icc);
    // Nothing when `icc` is empty, unusable, of another colour space, or
    // converts sRGB to itself within a level: such samples need only be
    // rounded.
    static std::optional<SampleConversion> rgb16(const QByteArray& icc);
    static std::optional<SampleConversion> grey16(const QByteArray& icc);
    static SampleConversion lab16();

    // `count` pixels of 4 (CMYK), 3 (RGB, Lab) or 1 (grey) samples into
    // opaque pixels.
    void toSrgb(const quint16* samples, QRgb* out, int count) const;
    // The same into 16-bit sRGB, 3 samples a pixel: for a reader that
    // multiplies translucent colours by their alpha before rounding them.
    void toSrgb16(const quint16* samples, quint16* out, int count) const;
    // CMYK only: `count` pixels of 8-bit inks (C, M, Y, K in memory order,
    // 0 no ink) held in 32-bit pixels, converted in place into opaque
    // pixels, as toSrgb converts them widened to 16 bits.
    void cmykBytesToSrgb(QRgb* pixels, int count) const;

private:
    SampleConversion(std::shared_ptr<const Transform> transform, int channels);

    std::shared_ptr<const Transform> transform_; // writes 16-bit RGB
    int channels_; // samples a pixel taken
};

} // namespace ColourConversion
