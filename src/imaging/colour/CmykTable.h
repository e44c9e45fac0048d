#pragma once

#include <QRgb>
#include <QtGlobal>

#include <lcms2.h>

#include <memory>
#include <vector>

// A CMYK profile's conversion to sRGB as Little CMS runs it, evaluated here:
// Little CMS turns every CMYK transform it optimises into one grid of 17
// points an ink, sampled from the profile's conversion, which it then
// interpolates pixel by pixel. The same grid is sampled here once a profile,
// from Little CMS's own unoptimised transform, with its white put on white
// as Little CMS puts it, and interpolated with Little CMS's own fixed-point
// arithmetic: the colours are Little CMS's to the 16-bit step, and the cost
// of a pixel is the same whatever colours the photo repeats, several pixels
// at a time on processors that gather.
class CmykTable {
public:
    // Sampled from `unoptimised`, a transform of 16-bit CMYK to 16-bit RGB
    // built with cmsFLAGS_NOOPTIMIZE (and no cache: it is sampled on
    // several threads); null when it converts nothing.
    static std::unique_ptr<const CmykTable> sample(cmsHTRANSFORM unoptimised);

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
    static constexpr int points = 17;

private:
    CmykTable() = default;

    // Each node's R, G and B and a fourth value unused, so that one 64-bit
    // read fetches a node.
    std::vector<quint16> nodes_;
};
