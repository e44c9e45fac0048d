#pragma once

#include <QRgb>
#include <QtGlobal>

#include <lcms2.h>

#include <array>
#include <memory>
#include <vector>

// A conversion to sRGB that Little CMS would run as curves and matrices,
// computed here in floating point: RGB or grey made linear through a
// matrix-shaper profile's curves, or CIELab (D50) turned into XYZ; then one
// matrix (with the black-point compensation the photo's intent asks for) to
// linear sRGB, clipped, and sRGB's curve. It gives what Little CMS gives
// when it does not optimise (within a few 16-bit steps), where the table
// Little CMS optimises such a conversion into is tens of levels off at the
// edges of sRGB's gamut, and at a small part of the unoptimised cost.
class MatrixConversion {
public:
    // A conversion from `source`, an RGB or grey profile of curves and
    // colorants (no table for the perceptual intent) with an XYZ connection
    // space, to `srgb` with perceptual intent and black-point compensation;
    // null for any other profile.
    static std::unique_ptr<const MatrixConversion> of(cmsHPROFILE source, cmsHPROFILE srgb);
    // From `lab`, Little CMS's CIELab profile (D50), the same way.
    static std::unique_ptr<const MatrixConversion> fromLab(cmsHPROFILE lab, cmsHPROFILE srgb);

    // `count` pixels of 3 (RGB, Lab in ICC's 16-bit encoding) or 1 (grey)
    // 16-bit samples into 16-bit sRGB, 3 samples a pixel.
    void toSrgb16(const quint16* in, quint16* out, int count) const;
    // The same rounded to 8 bits as Little CMS rounds them, into opaque
    // pixels: what toSrgb16's samples round to, bit for bit.
    void toSrgb(const quint16* in, QRgb* out, int count) const;

private:
    enum class Input { curves, lab };
    using Matrix = std::array<std::array<float, 3>, 3>; // rows give linear sRGB from the columns' inputs

    MatrixConversion(Input input, int channels, const Matrix& matrix, const std::array<float, 3>& offset);
    static std::unique_ptr<MatrixConversion> build(Input input, cmsHPROFILE source, cmsHPROFILE srgb,
                                                   const std::array<cmsCIEXYZ, 3>& columns, int channels);

    template <typename Encode>
    void inRuns(const quint16* in, int count, const Encode& encode) const;
    void linearFromCurves(const quint16* in, float* linear, int count) const;
    void linearFromLab(const quint16* in, float* linear, int count) const;

    Input input_;
    int channels_;
    Matrix matrix_;
    std::array<float, 3> offset_;
    std::vector<float> curves_; // each channel's 65536 linear values, one after another
};
