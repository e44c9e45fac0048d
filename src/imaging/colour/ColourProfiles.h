#pragma once

#include <QByteArray>

// ICC profiles made in memory: the compact sRGB profile exports carry, and
// profiles for photos that state their colours as primaries and a tone curve
// (PNG cHRM/gAMA, HEIF nclx) instead of an ICC profile, so every photo's
// colours reach the one conversion step as ICC.
namespace ColourProfiles {

// The CIE xy chromaticities of a white point and three primaries.
struct Primaries {
    double whiteX, whiteY;
    double redX, redY;
    double greenX, greenY;
    double blueX, blueY;
};

// How stored values map to light: the sRGB curve, or a pure power law
// (linear light is exponent 1).
struct ToneCurve {
    enum class Kind { srgb, power } kind = Kind::srgb;
    double exponent = 1.0;
};

inline constexpr Primaries srgbPrimaries{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
inline constexpr Primaries adobeRgbPrimaries{0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};

// An RGB profile of these primaries and curve to convert from; empty when
// they are sRGB's own, within what files round them to (a power law of 2.2
// included: that is how such files say sRGB), or describe no usable space
// (a white point or primaries off the diagram, a degenerate triangle, a zero
// or absurd exponent).
QByteArray rgb(const Primaries& primaries, const ToneCurve& curve);

// A grey profile of this curve, for grey photos that state only a curve
// (a PNG's gAMA); empty when the curve is sRGB's, as `rgb` judges it, or
// absurd.
QByteArray grey(const ToneCurve& curve);

// Adobe RGB (1998): its primaries, D65 white and a gamma of 563/256, for
// photos whose EXIF states that space instead of embedding a profile. Made once.
const QByteArray& adobeRgb();

// A small version 2 sRGB profile (matrix and one shared tone table), which
// every colour-managed viewer reads, made once.
const QByteArray& srgbForExport();

} // namespace ColourProfiles
