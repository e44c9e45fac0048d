#include "imaging/colour/ColourProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Curve = std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)>;

// IEC 61966-2-1: y = ((x + 0.055) / 1.055)^2.4 above 0.04045, x / 12.92 below.
constexpr cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};

Curve toneCurve(const ColourProfiles::ToneCurve& curve)
{
    if (curve.kind == ColourProfiles::ToneCurve::Kind::srgb)
        return Curve(cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), cmsFreeToneCurve);
    return Curve(cmsBuildGamma(nullptr, curve.exponent), cmsFreeToneCurve);
}

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

bool onDiagram(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0 && x + y <= 1.0001;
}

bool usable(const ColourProfiles::Primaries& p)
{
    if (!onDiagram(p.whiteX, p.whiteY) || !onDiagram(p.redX, p.redY) || !onDiagram(p.greenX, p.greenY)
        || !onDiagram(p.blueX, p.blueY))
        return false;
    // The primaries must span a triangle: a flat one has no inverse matrix.
    const double area = (p.greenX - p.redX) * (p.blueY - p.redY) - (p.blueX - p.redX) * (p.greenY - p.redY);
    return std::abs(area) > 1e-4;
}

Profile rgbProfile(const ColourProfiles::Primaries& p, cmsToneCurve* curve)
{
    const cmsCIExyY white{p.whiteX, p.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    return Profile(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
}

void describe(cmsHPROFILE profile, const char* text)
{
    std::unique_ptr<cmsMLU, decltype(&cmsMLUfree)> description(cmsMLUalloc(nullptr, 1), cmsMLUfree);
    cmsMLUsetASCII(description.get(), "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description.get());
    cmsWriteTag(profile, cmsSigCopyrightTag, description.get());
}

QByteArray makeSrgbForExport()
{
    // Version 2 readers know no parametric curves: the curve goes as one
    // table, shared by the three channels, with a node at every 8-bit
    // value, so the exported codes read back exactly.
    constexpr int entries = 256;
    const Curve exact(cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), cmsFreeToneCurve);
    std::array<cmsUInt16Number, entries> table{};
    for (int i = 0; i < entries; ++i) {
        const double y = cmsEvalToneCurveFloat(exact.get(), cmsFloat32Number(double(i) / (entries - 1)));
        table[size_t(i)] = cmsUInt16Number(std::lround(std::clamp(y, 0.0, 1.0) * 65535));
    }
    const Curve tabulated(cmsBuildTabulatedToneCurve16(nullptr, entries, table.data()), cmsFreeToneCurve);
    const Profile profile = rgbProfile(ColourProfiles::srgbPrimaries, tabulated.get());
    if (!profile)
        return {};
    cmsSetProfileVersion(profile.get(), 2.1);
    describe(profile.get(), "sRGB");
    cmsLinkTag(profile.get(), cmsSigGreenTRCTag, cmsSigRedTRCTag);
    cmsLinkTag(profile.get(), cmsSigBlueTRCTag, cmsSigRedTRCTag);
    return saved(profile.get());
}

// Whether primaries and curve are sRGB's, within what files round them to.
bool isSrgb(const ColourProfiles::Primaries& p, const ColourProfiles::ToneCurve& curve)
{
    const ColourProfiles::Primaries& s = ColourProfiles::srgbPrimaries;
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.0015; };
    const bool primaries = near(p.whiteX, s.whiteX) && near(p.whiteY, s.whiteY) && near(p.redX, s.redX)
                           && near(p.redY, s.redY) && near(p.greenX, s.greenX) && near(p.greenY, s.greenY)
                           && near(p.blueX, s.blueX) && near(p.blueY, s.blueY);
    // Files that mean sRGB but can only state a power law write 2.2
    // (a PNG's gAMA of 45455): that is sRGB, not a request to re-curve it.
    const bool srgbCurve =
        curve.kind == ColourProfiles::ToneCurve::Kind::srgb || std::abs(curve.exponent - 2.2) < 0.05;
    return primaries && srgbCurve;
}

} // namespace

namespace ColourProfiles {

QByteArray rgb(const Primaries& primaries, const ToneCurve& curve)
{
    if (isSrgb(primaries, curve))
        return {}; // nothing to convert
    if (!usable(primaries)
        || (curve.kind == ToneCurve::Kind::power && !(curve.exponent >= 0.1 && curve.exponent <= 10)))
        return {};
    const Curve tone = toneCurve(curve);
    if (!tone)
        return {};
    const Profile profile = rgbProfile(primaries, tone.get());
    return profile ? saved(profile.get()) : QByteArray();
}

QByteArray grey(const ToneCurve& curve)
{
    if (isSrgb(srgbPrimaries, curve)
        || (curve.kind == ToneCurve::Kind::power && !(curve.exponent >= 0.1 && curve.exponent <= 10)))
        return {};
    const Curve tone = toneCurve(curve);
    if (!tone)
        return {};
    const cmsCIExyY white{srgbPrimaries.whiteX, srgbPrimaries.whiteY, 1.0};
    const Profile profile(cmsCreateGrayProfile(&white, tone.get()), cmsCloseProfile);
    return profile ? saved(profile.get()) : QByteArray();
}

const QByteArray& adobeRgb()
{
    static const QByteArray profile = rgb(adobeRgbPrimaries, {ToneCurve::Kind::power, 563.0 / 256.0});
    return profile;
}

const QByteArray& srgbForExport()
{
    static const QByteArray profile = makeSrgbForExport();
    return profile;
}

} // namespace ColourProfiles
