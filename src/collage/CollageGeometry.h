#pragma once

#include "collage/CollageNode.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

// One draggable divider: the split that `path` (child indices from the root)
// leads to, its axis, the rectangle it divides and the centre line of the gap
// between its children (an x for `horizontal`, a y for `vertical`).
struct CollageDivider {
    QList<int> path;
    CollageAxis axis = CollageAxis::horizontal;
    QRectF parent;
    double position = 0;

    // The path written as decimal integers joined by "-"; empty for the root.
    QString id() const;

    friend bool operator==(const CollageDivider&, const CollageDivider&) = default;
};

// A laid-out tree: one rectangle per slot and one divider per split, the
// dividers in pre-order (a split before its first subtree, then its second).
struct CollageLayout {
    QMap<int, QRectF> cells;
    QList<CollageDivider> dividers;
};

namespace CollageGeometry {

// Lays `node` out in `rect`. The gap separates siblings only; nothing is
// inset at the outer edge. Callers pass the root with an empty path.
CollageLayout layout(const CollageNode& node, const QRectF& rect, double gap, const QList<int>& path = {});

} // namespace CollageGeometry
