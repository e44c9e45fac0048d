#pragma once

#include "collage/CollageNode.h"
#include "collage/CollagePreset.h"
#include "collage/FilmStripDecor.h"

#include <QRectF>
#include <QSize>

#include <optional>

// The pixel geometry of a saved collage: always 2,400 pixels on the long
// side; margin and spacing are fractions of the short side plus the preset's
// extras, the film strip is sized in film units of a 35-unit-tall strip.
struct CollageOutput {
    static constexpr int longSide = 2400;

    QSize size;
    QRectF inner;
    double gap = 0;
    std::optional<FilmEdge> film; // present for the film strip

    // For a collage of ratio `aspect` (width / height) with the user's
    // `margin` and `gap` fractions.
    static CollageOutput make(double aspect, const CollagePreset& preset, double margin, double gap,
                              const FilmEdge& edge);

    // The pixel corner radius of every cell for the user's `fraction`: 0 on
    // the film strip.
    double radius(const CollageNode& node, double fraction) const;
};
