/*
 * Turns a collage's width-to-height ratio and preset into output pixels: `outputSize` fixes the
 * long side at `longSide` and derives the other side, then `make` places the inner rectangle and
 * gap inside that size, either in film-strip units of the height or as fractions of the short
 * side.
 */
#include "collage/CollageOutput.h"

#include "collage/CollageRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double narrowest = 0.2;
constexpr int narrowWidth = 480;

// Rounded half away from zero; at least one pixel.
int pixels(double value)
{
    // `!(rounded >= 1)` also catches NaN, and so does infinity through L / a = 0; both give 1.
    const double rounded = std::round(value);
    if (!(rounded >= 1))
        return 1;
    return rounded > CollageOutput::longSide ? CollageOutput::longSide : int(rounded);
}

QSize outputSize(double a)
{
    const int L = CollageOutput::longSide;
    if (std::isnan(a))
        return QSize(L, L);
    // Below 0.2 the width stays at 480, which is 2400 × 0.2, so narrower ratios are not honoured.
    if (a < narrowest)
        return QSize(narrowWidth, L);
    if (a < 1)
        return QSize(pixels(L * a), L);
    // For example, a = 1.25 gives 2400 × 1920, and a = 0.75 gives 1800 × 2400.
    return QSize(L, pixels(L / a));
}

} // namespace

CollageOutput CollageOutput::make(double aspect, const CollagePreset& preset, double margin, double gap,
                                  const FilmEdge& edge)
{
    CollageOutput output;
    output.size = outputSize(aspect);
    const double W = output.size.width();
    const double H = output.size.height();
    if (preset.film) {
        // The film strip ignores the user's margin and gap, and the preset's extras.
        const double u = H / FilmStripDecor::stripUnits;
        output.inner = QRectF(u, 5.5 * u, W - 2 * u, 24 * u);
        output.gap = 2 * u;
        output.film = edge;
        return output;
    }
    const double s = std::min(W, H);
    // For example, 2400 × 1920 with a margin of 0.05 and no extra gives m = 96 on every side.
    const double m = s * (margin + preset.extraMargin);
    output.inner = QRectF(m, m, W - 2 * m, H - 2 * m);
    output.gap = s * (gap + preset.extraGap);
    return output;
}

double CollageOutput::radius(const CollageNode& node, double fraction) const
{
    if (film)
        return 0;
    return CollageRenderer::cornerRadius(node, inner, gap, fraction);
}
