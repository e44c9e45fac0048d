#pragma once

#include "ui/style/Motion.h"

#include <QColor>

// The look of nearly every button: a 12-px rounded fill that answers hover,
// press and selection, a slight shrink while pressed and a faded disabled
// state. TaveloButton draws it; these are its rules.
namespace TaveloPressStyle {

inline constexpr double cornerRadius = 12;
inline constexpr double pressedScale = 0.95;
inline constexpr double disabledOpacity = 0.45;

struct State {
    bool selected = false;
    bool enabled = true;
    bool pressed = false;
    bool hovering = false;
    bool increasedContrast = false;
};

// Selected: accent at 0.10 (0.22 with increased contrast), whatever the
// pointer does. Otherwise ink at 0.07 pressed, 0.04 hovered, else clear;
// a disabled button shows neither.
QColor fill(const State& state);
double scale(const State& state, bool reduceMotion);
double opacity(const State& state);

Motion pressMotion(bool reduceMotion);
Motion hoverMotion(bool reduceMotion);

} // namespace TaveloPressStyle
