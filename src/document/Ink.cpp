/*
 * Converts between Ink and QColor: an invalid QColor becomes black, and drawing clamps each
 * component into 0...1.
 */
#include "document/Ink.h"

#include <algorithm>

Ink Ink::fromColor(const QColor& color)
{
    if (!color.isValid())
        return Ink{};
    const QColor rgb = color.toRgb();
    return Ink{rgb.redF(), rgb.greenF(), rgb.blueF()};
}

QColor Ink::toColor(double alpha) const
{
    // v == v fails only for NaN, which maps to 0.
    const auto unit = [](double v) { return v == v ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(alpha)));
}
