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

double clampedRatio(double ratio)
{
    if (ratio < minRatio)
        return minRatio;
    if (ratio >= maxRatio)
        return maxRatio;
    return ratio;
}

// Lower bound first, then the upper one.
double clampOffset(double offset, double travel)
{
    return std::min(std::max(offset, -travel), travel);
}

} // namespace

namespace FrameGeometry {

QSizeF canvas(double ratio, double longEdge)
{
    const double r = std::isfinite(ratio) ? clampedRatio(ratio) : 1;
    const double L = std::isfinite(longEdge) ? std::max(longEdge, 1.0) : fallbackLongEdge;
    if (r < 1)
        return QSizeF(std::round(L * r), L);
    return QSizeF(L, std::round(L / r));
}

QSizeF freeCanvas(double ratio, QSizeF source, bool original)
{
    const bool valid = std::isfinite(ratio) && ratio > 0;
    double shortSide = freeShortEdge;
    double r = valid ? clampedRatio(ratio) : 1;
    if (original) {
        const double own = std::min(source.width(), source.height());
        shortSide = own >= 1 ? std::min(own, freeShortEdge) : 1; // NaN counts as below 1
        r = valid ? ratio : 1;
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
    const double k = std::min(aw / source.width(), ah / source.height());
    const double w = k * source.width();
    const double h = k * source.height();

    const double mx = std::max((W - w) / 2 - b, 0.0);
    const double my = std::max((H - h) / 2 - b, 0.0);
    const double cx = W / 2 + (lockX ? 0 : clampOffset(W * x, mx));
    const double cy = H / 2 + (lockY ? 0 : clampOffset(H * y, my));
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

} // namespace FrameGeometry
