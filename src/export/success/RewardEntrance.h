#pragma once

#include "ui/style/Motion.h"

#include <QPointF>

// How a success screen's thumbnails arrive: while inactive an item is
// invisible, lowered, slightly tilted and shrunk; when it turns active it
// springs into place, each index a little later than the one before.
// With reduce motion it only fades, at once.
struct RewardEntrance {
    bool active = false;
    int index = 0;
    bool reduced = false;

    struct Appearance {
        double opacity = 1;
        QPointF offset;      // logical pixels, y downward
        double rotation = 0; // degrees, clockwise
        double scale = 1;
        friend bool operator==(const Appearance&, const Appearance&) = default;
    };

    // The appearance for `active` as it stands.
    Appearance appearance() const;
    // The way a change of `active` animates, and after how long it starts.
    Motion motion() const;
    int delayMs() const;

    // `from` moved towards `to` by the eased progress `t` (may overshoot 1).
    static Appearance blend(const Appearance& from, const Appearance& to, double t);
};
