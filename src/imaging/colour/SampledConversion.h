#pragma once

#include <QRgb>
#include <QtGlobal>

#include <lcms2.h>

#include <memory>
#include <vector>

// A conversion of 16-bit grey or RGB to sRGB that Little CMS can only run
// exactly unoptimised, in floating point a pixel at a time (a grey profile
// connecting through Lab, an RGB profile of tables), sampled from it once a
// profile and then looked up here:
// - grey: every one of the 65,536 levels, converted by Little CMS itself,
//   kept as 16-bit samples and as ready pixels;
// - RGB: linear sRGB, before it is clipped to sRGB's gamut, at a grid of
//   points over the samples, interpolated between them, then clipped and
//   given sRGB's curve as every conversion of ours is (SrgbEncoding), to
//   16-bit samples or straight to pixels. The steep parts (the curve,
//   the clipping) are computed for each pixel: only the profile's own smooth
//   mapping is interpolated, so that the grid stays within a level of
//   Little CMS unoptimised where its own optimised table is tens of levels
//   off. The grid is checked against Little CMS unoptimised when made.
class SampledConversion {
public:
    // From `unoptimised`, a transform of 16-bit grey to 16-bit RGB built with
    // cmsFLAGS_NOOPTIMIZE and no cache.
    static std::unique_ptr<const SampledConversion> grey(cmsHTRANSFORM unoptimised);
    // From `toLinear`, the same profile's transform of 16-bit RGB to
    // floating-point linear sRGB (sRGB's primaries and white, a linear
    // curve, the same intent and black point), unoptimised; null when the
    // grid is more than a level from `unoptimised` (16-bit RGB to 16-bit
    // sRGB) at a sample checked.
    static std::unique_ptr<const SampledConversion> rgb(cmsHTRANSFORM toLinear, cmsHTRANSFORM unoptimised);

    // `count` pixels of 1 (grey) or 3 (RGB) 16-bit samples into 3 16-bit
    // sRGB samples each.
    void toSrgb16(const quint16* in, quint16* out, int count) const;
    // The same rounded to 8 bits as Little CMS rounds them, into opaque
    // pixels: what toSrgb16's samples round to, bit for bit.
    void toSrgb(const quint16* in, QRgb* out, int count) const;

    // Points along each RGB channel: every node of a table of 33, 17, 9 or
    // 5 points is one of them, so that its kinks fall on the grid's.
    static constexpr int points = 65;

private:
    SampledConversion() = default;

    void rgbToSrgb16(const quint16* in, quint16* out, int count) const;
    void rgbToSrgb(const quint16* in, QRgb* out, int count) const;

    bool grey_ = false;
    std::vector<quint16> levels_; // grey: each level's R, G and B
    std::vector<QRgb> pixels_; // grey: each level's pixel
    std::vector<float> grid_; // RGB: each point's linear R, G and B
};
