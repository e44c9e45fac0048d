#pragma once

#include "document/Ink.h"

#include <QString>

#include <optional>

// One positioned text or image element of a frame. Positions are fractions
// of the canvas; `size` is a fraction of the canvas width.
struct TextLayer {
    QString id;
    QString text;
    bool visible = false;
    double x = 0.5;
    double y = 0.5;
    std::optional<QString> imageFile;
    std::optional<double> imageAspect;
    double size = 0.02;
    Ink ink{0.05, 0.05, 0.05};
    std::optional<double> rotation;
    std::optional<QString> fontStyle;

    friend bool operator==(const TextLayer&, const TextLayer&) = default;
};
