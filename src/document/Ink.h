#pragma once

#include <QColor>

// A colour as three double-precision components, nominally 0...1, no alpha.
struct Ink {
    double r = 0;
    double g = 0;
    double b = 0;

    // From a picked colour: converted to RGB, alpha dropped. Components are
    // stored as the conversion yields them, without clamping.
    static Ink fromColor(const QColor& color);
    // An opaque colour with these components (clamped for drawing).
    QColor toColor(double alpha = 1.0) const;

    friend bool operator==(const Ink&, const Ink&) = default;
};
