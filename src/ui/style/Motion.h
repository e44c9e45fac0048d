#pragma once

#include <QEasingCurve>
#include <QVariant>

class QVariantAnimation;

// One animation choice of the workspace: springs are approximated by an
// easing curve of matching length and overshoot. A zero duration means
// "no animation": the value is set at once.
struct Motion {
    int durationMs = 0;
    QEasingCurve curve{QEasingCurve::Linear};

    bool isInstant() const { return durationMs <= 0; }

    static Motion none() { return {}; }
    static Motion easeInOut(double seconds);
    // `response` is the spring's period in seconds; `damping` its damping
    // fraction (1 settles without overshoot).
    static Motion spring(double response, double damping);

    // A state flip: ease-in-out 0.12 s with reduce motion, else a spring
    // (0.24 s, damping 1).
    static Motion stateFlip(bool reduceMotion);
    // Removals and scrolling: none with reduce motion, else a spring
    // (0.36 s, damping 0.9).
    static Motion removal(bool reduceMotion);

    // Runs `animation` from `from` to `to`, or jumps there when instant.
    void run(QVariantAnimation& animation, const QVariant& from, const QVariant& to) const;
};
