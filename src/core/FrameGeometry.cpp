#include "core/FrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minRatio = 0.2;
constexpr double maxRatio = 5;
constexpr double fallbackLongEdge = 720;
constexpr double freeShortEdge = 1080;
constexpr double minScale = 0.1;
constexpr double maxScale = 1;
constexpr double maxBorderFraction = 0.04;
// How far a side rounded to whole pixels is from its exact length at most.
constexpr double roundingSlack = 0.5;

double clampedRatio(double ratio)
{
    if (ratio < minRatio)
        return minRatio;
    if (ratio >= maxRatio)
        return maxRatio;
    return ratio;
}

// A photo's own ratio is kept as it is; one that is not a positive number
// counts as square.
double ownRatio(double ratio)
{
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

// Lower bound first, then the upper one.
double clampOffset(double offset, double travel)
{
    return std::min(std::max(offset, -travel), travel);
}

} // namespace

namespace FrameGeometry {

QSizeF canvas(double ratio, double longEdge, bool original)
{
    const double L = std::isfinite(longEdge) ? std::max(longEdge, 1.0) : fallbackLongEdge;
    const double r = original ? ownRatio(ratio) : (std::isfinite(ratio) ? clampedRatio(ratio) : 1);
    // A photo's own ratio may round the shorter side away: a pixel stays.
    const double shortest = original ? 1 : 0;
    if (r < 1)
        return QSizeF(std::max(std::round(L * r), shortest), L);
    return QSizeF(L, std::max(std::round(L / r), shortest));
}

QSizeF freeCanvas(double ratio, QSizeF source, bool original)
{
    const bool valid = std::isfinite(ratio) && ratio > 0;
    double shortSide = freeShortEdge;
    double r = valid ? clampedRatio(ratio) : 1;
    if (original) {
        const double own = std::min(source.width(), source.height());
        shortSide = own >= 1 ? std::min(own, freeShortEdge) : 1; // NaN counts as below 1
        r = ownRatio(ratio);
    }
    if (r < 1)
        return QSizeF(shortSide, std::round(shortSide / r));
    return QSizeF(std::round(shortSide * r), shortSide);
}

double cappedBorder(double border, QSizeF canvas)
{
    const double most = maxBorderFraction * std::min(canvas.width(), canvas.height());
    if (border > most)
        return most;
    return border >= 0 ? border : 0;
}

double clampedScale(double scale)
{
    return std::isnan(scale) ? minScale : std::clamp(scale, minScale, maxScale);
}

QRectF photoRect(QSizeF source, QSizeF canvas, double scale, double x, double y, bool lockX, bool lockY,
                 double border)
{
    const double W = canvas.width();
    const double H = canvas.height();
    if (!(source.width() > 0 && source.height() > 0 && W > 0 && H > 0))
        return QRectF(0, 0, 0, 0);

    const double b = cappedBorder(border, canvas);
    const double s = clampedScale(scale);
    const double aw = std::max(s * W - 2 * b, 1.0);
    const double ah = std::max(s * H - 2 * b, 1.0);
    const double kx = aw / source.width();
    const double ky = ah / source.height();
    double w = std::min(kx, ky) * source.width();
    double h = std::min(kx, ky) * source.height();
    // A box of the photo's own ratio but for the rounding of a side to whole
    // pixels is filled: a panorama fitted to its 4096 x 533 canvas would
    // otherwise leave lines of background pixels wide at both ends.
    const double k = std::max(kx, ky);
    if (k * source.width() - aw <= roundingSlack && k * source.height() - ah <= roundingSlack) {
        w = aw;
        h = ah;
    }

    const double mx = std::max((W - w) / 2 - b, 0.0);
    const double my = std::max((H - h) / 2 - b, 0.0);
    const double cx = W / 2 + (lockX ? 0 : clampOffset(W * x, mx));
    const double cy = H / 2 + (lockY ? 0 : clampOffset(H * y, my));
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

} // namespace FrameGeometry
