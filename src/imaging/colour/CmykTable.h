#pragma once

#include "imaging/colour/CmykGrid.h"

#include <QRgb>
#include <QtGlobal>

#include <lcms2.h>

#include <memory>

// A CMYK profile's conversion to sRGB as Little CMS runs it, evaluated here:
// Little CMS turns every CMYK transform it optimises into a grid (CmykGrid)
// which it then interpolates pixel by pixel; the same grid is interpolated
// here with Little CMS's own fixed-point arithmetic, so the colours are
// Little CMS's to the 16-bit step, and the cost of a pixel is the same
// whatever colours the photo repeats, several pixels at a time on
// processors with vector instructions.
class CmykTable {
public:
    // Interpolates the grid of `unoptimised`, a transform of 16-bit CMYK to
    // 16-bit RGB built with cmsFLAGS_NOOPTIMIZE and no cache (it is sampled
    // on several threads), which the table keeps and deletes; null when it
    // is null.
    static std::unique_ptr<const CmykTable> from(cmsHTRANSFORM unoptimised);

    // The instructions a conversion runs on: plain arithmetic, eight
    // pixels at a time (AVX2) or sixteen (AVX-512 BW). Every one gives the
    // same results; `best` is the widest the processor runs.
    enum class Instructions { plain, avx2, avx512 };
    static Instructions best();

    // `count` pixels of 4 16-bit samples (0 no ink) into 3 16-bit sRGB
    // samples each.
    void toSrgb16(const quint16* cmyk, quint16* rgb, int count, Instructions with = best()) const;
    // The same into opaque 8-bit pixels, rounded as Little CMS rounds its
    // 8-bit results.
    void toSrgb(const quint16* cmyk, QRgb* pixels, int count, Instructions with = best()) const;
    // `count` pixels holding 4 8-bit samples each in memory order C, M, Y,
    // K, converted in place to opaque sRGB pixels; `inverted` when 0 is
    // full ink.
    void toSrgb8(QRgb* pixels, int count, bool inverted, Instructions with = best()) const;

    // Points along each ink.
    static constexpr int points = CmykGrid::points;

private:
    CmykTable() = default;

    std::unique_ptr<const CmykGrid> grid_;
};
