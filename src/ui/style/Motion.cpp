#include "ui/style/Motion.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

Motion Motion::easeInOut(double seconds)
{
    return {static_cast<int>(std::lround(seconds * 1000)), QEasingCurve(QEasingCurve::InOutQuad)};
}

Motion Motion::spring(double response, double damping)
{
    // An underdamped spring overshoots by exp(-pi * z / sqrt(1 - z^2)).
    const double z = std::clamp(damping, 0.0, 1.0);
    const double overshoot = z >= 1.0 ? 0.0 : std::exp(-std::numbers::pi * z / std::sqrt(1.0 - z * z));
    Motion m;
    // A critically damped spring is visually settled after about 1.2 periods.
    m.durationMs = static_cast<int>(std::lround(response * 1200));
    if (overshoot < 0.01) {
        m.curve = QEasingCurve(QEasingCurve::OutCubic);
    } else {
        // OutBack's default amplitude 1.70158 overshoots by about 10 %.
        m.curve = QEasingCurve(QEasingCurve::OutBack);
        m.curve.setOvershoot(1.70158 * overshoot / 0.1);
    }
    return m;
}

Motion Motion::stateFlip(bool reduceMotion)
{
    return reduceMotion ? easeInOut(0.12) : spring(0.24, 1.0);
}

Motion Motion::removal(bool reduceMotion)
{
    return reduceMotion ? none() : spring(0.36, 0.9);
}

void Motion::run(QVariantAnimation& animation, const QVariant& from, const QVariant& to) const
{
    animation.stop();
    if (isInstant()) {
        animation.setStartValue(to);
        animation.setEndValue(to);
        animation.setDuration(0);
        // Reports `to` through valueChanged when it differs from the last value.
        animation.setCurrentTime(0);
        return;
    }
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(durationMs);
    animation.setEasingCurve(curve);
    animation.start();
}
