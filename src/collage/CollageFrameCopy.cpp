/*
 * Finds the cells that a frame copy reaches. It lays the tree out without gaps in a fixed
 * 1000-wide reference rectangle, then compares each valid cell's rectangle with the selected
 * cell's by row, by column, or takes all of them.
 */
#include "collage/CollageFrameCopy.h"

#include "collage/CollageGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double referenceWidth = 1000;
constexpr double narrowest = 0.2;
constexpr double tolerance = 1;

// A row match needs vertical centres within one unit, or vertical spans that overlap by more than
// one unit. Spans 0–500 and 499.5–1000 overlap by only 0.5, so they are not in the same row.
bool sameRow(const QRectF& r, const QRectF& t)
{
    return std::abs(r.center().y() - t.center().y()) < tolerance
           || (r.top() < t.bottom() - tolerance && t.top() + tolerance < r.bottom());
}

bool sameColumn(const QRectF& r, const QRectF& t)
{
    return std::abs(r.center().x() - t.center().x()) < tolerance
           || (r.left() < t.right() - tolerance && t.left() + tolerance < r.right());
}

} // namespace

namespace CollageFrameCopy {

QList<int> targets(const CollageNode& node, double aspect, int slot, CopyScope scope, int cellCount)
{
    // A NaN aspect falls back to square. A narrower one, such as 0.05, is raised to 0.2, so the
    // reference height is at most 1000 / 0.2 = 5000.
    const double a = std::isnan(aspect) ? 1 : std::max(aspect, narrowest);
    const CollageLayout layout =
        CollageGeometry::layout(node, QRectF(0, 0, referenceWidth, referenceWidth / a), 0);
    const auto selected = layout.cells.constFind(slot);
    // A slot that is missing from the layout or lies outside 0…cellCount-1 reaches nothing.
    if (selected == layout.cells.cend() || slot < 0 || slot >= cellCount)
        return {};
    QList<int> reached;
    for (auto it = layout.cells.cbegin(); it != layout.cells.cend(); ++it) {
        if (it.key() < 0 || it.key() >= cellCount)
            continue;
        const bool take = scope == CopyScope::all
                          || (scope == CopyScope::row && sameRow(it.value(), *selected))
                          || (scope == CopyScope::column && sameColumn(it.value(), *selected));
        if (take)
            reached.append(it.key());
    }
    return reached;
}

} // namespace CollageFrameCopy
