#pragma once

#include "collage/CellFrame.h"
#include "document/PhotoItem.h"

#include <QSizeF>

#include <optional>

// One cell of a collage: its photo, the photo's pan (one normalised
// component per axis, -1...1: 0 centres, +1 brings the left/top edge to the
// photo area's edge) and zoom over aspect fill (1...4), and its frame.
struct CollageCell {
    std::optional<PhotoItem> photo;
    QSizeF offset{0, 0};
    double zoom = 1;
    CellFrame frame = CellFrame::none;
};
