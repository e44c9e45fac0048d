/*
 * Turns a button's state into its fill, scale, opacity and animation choices; the fill gives
 * selection precedence over press, and press over hover.
 */
#include "ui/style/TaveloPressStyle.h"

#include "ui/style/Theme.h"

namespace TaveloPressStyle {

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

QColor fill(const State& state)
{
    if (state.selected)
        return withAlpha(Theme::color(Theme::accent), state.increasedContrast ? 0.22 : 0.10);
    if (state.enabled && state.pressed)
        return withAlpha(Theme::color(Theme::ink), 0.07);
    if (state.enabled && state.hovering)
        return withAlpha(Theme::color(Theme::ink), 0.04);
    // The idle and disabled fill keeps the ink colour at zero alpha, so it is still a valid colour
    // to blend towards.
    return withAlpha(Theme::color(Theme::ink), 0.0);
}

double scale(const State& state, bool reduceMotion)
{
    // Reduce motion keeps a pressed button at full size, and a disabled button never shrinks.
    return state.pressed && state.enabled && !reduceMotion ? pressedScale : 1.0;
}

double opacity(const State& state)
{
    return state.enabled ? 1.0 : disabledOpacity;
}

Motion pressMotion(bool reduceMotion)
{
    return reduceMotion ? Motion::none() : Motion::spring(0.22, 0.7);
}

Motion hoverMotion(bool reduceMotion)
{
    return reduceMotion ? Motion::none() : Motion::easeInOut(0.15);
}

} // namespace TaveloPressStyle
