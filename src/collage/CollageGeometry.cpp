/*
 * Turns a binary split tree into rectangles. Each split takes one gap from its length along its
 * axis, gives the first child `ratio` of the rest and the second child the remainder, and records
 * a divider at the gap's centre. It then recurses, pushing the child index onto a path list that
 * is shared and restored in place.
 */
#include "collage/CollageGeometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

// For the path [0, 1] this gives "0-1".
QString CollageDivider::id() const
{
    QStringList parts;
    for (int index : path)
        parts << QString::number(index);
    return parts.join(QLatin1Char('-'));
}

namespace CollageGeometry {

namespace {

void layoutInto(CollageLayout& result, const CollageNode& node, const QRectF& rect, double gap, QList<int>& path)
{
    if (!node.isSplit()) {
        result.cells.insert(node.slot, rect);
        return;
    }
    const bool across = *node.axis == CollageAxis::horizontal;
    const double length = across ? rect.width() : rect.height();
    // A gap wider than the side leaves zero for both children. std::max returns a NaN first
    // argument unchanged, which is why the explicit NaN check follows.
    double available = std::max(length - gap, 0.0);
    if (std::isnan(available))
        available = 0;
    const double first = available * node.ratio;
    QRectF a, b;
    double position;
    if (across) {
        a = QRectF(rect.left(), rect.top(), first, rect.height());
        b = QRectF(rect.left() + first + gap, rect.top(), available - first, rect.height());
        // Example: width 1000, gap 10, ratio 0.3. Available is 990 and the first child gets 297.
        // The second child starts at 307 and is 693 wide, and the divider sits at 302.
        position = rect.left() + first + gap / 2;
    } else {
        a = QRectF(rect.left(), rect.top(), rect.width(), first);
        b = QRectF(rect.left(), rect.top() + first + gap, rect.width(), available - first);
        position = rect.top() + first + gap / 2;
    }
    // The divider is appended before either subtree is walked, which keeps the dividers in
    // pre-order.
    result.dividers.append({path, *node.axis, rect, position});
    // The path is changed in place and trimmed again afterwards, so the caller's siblings see the
    // path they passed in.
    path.append(0);
    layoutInto(result, node.children[0], a, gap, path);
    path.last() = 1;
    // A slot in both subtrees ends with the second subtree's rectangle.
    layoutInto(result, node.children[1], b, gap, path);
    path.removeLast();
}

} // namespace

CollageLayout layout(const CollageNode& node, const QRectF& rect, double gap, const QList<int>& path)
{
    CollageLayout result;
    QList<int> walk = path;
    layoutInto(result, node, rect, gap, walk);
    return result;
}

} // namespace CollageGeometry
