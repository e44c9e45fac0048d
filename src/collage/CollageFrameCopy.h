#pragma once

#include "collage/CollageNode.h"

#include <QList>

// Which cells a cell's frame is copied to.
enum class CopyScope { row, column, all };

namespace CollageFrameCopy {

// The slots (below `cellCount`) that a copy from `slot` reaches, found
// geometrically in a gapless reference layout 1000 units wide at the
// collage's ratio (at least 0.2): cells whose spans overlap the selected
// cell's by more than one unit, or whose centres line up with it. Includes
// `slot` itself; empty when the layout has no such slot.
QList<int> targets(const CollageNode& node, double aspect, int slot, CopyScope scope, int cellCount);

} // namespace CollageFrameCopy
