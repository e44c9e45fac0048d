/*
 * Builds and edits collage split trees. A leaf holds a slot; a split holds an axis, a ratio and
 * two children. chain and gridRows build equal layouts of consecutive slots. at and setRatio
 * follow a path of child indices and fail on any index other than 0 or 1, or on a step past a
 * leaf.
 */
#include "collage/CollageNode.h"

CollageNode CollageNode::leaf(int slot)
{
    CollageNode node;
    node.slot = slot;
    return node;
}

CollageNode CollageNode::split(CollageAxis axis, double ratio, CollageNode first, CollageNode second)
{
    CollageNode node;
    node.axis = axis;
    node.ratio = ratio;
    node.children = {std::move(first), std::move(second)};
    return node;
}

CollageNode CollageNode::chain(CollageAxis axis, int from, int count)
{
    // A count below 2, including zero or a negative count, yields the single leaf `from`.
    if (count < 2)
        return leaf(from);
    // Each level gives its first child 1 / (cells left), so all cells come out equal.
    return split(axis, 1.0 / count, leaf(from), chain(axis, from + 1, count - 1));
}

CollageNode CollageNode::gridRows(int from, int columns, int rows)
{
    // Row `from` starts at slot from * columns. With 2 columns and 3 rows, the rows hold slots
    // 0–1, 2–3 and 4–5, split vertically at 1/3 and then 1/2.
    CollageNode row = chain(CollageAxis::horizontal, from * columns, columns);
    if (from >= rows - 1)
        return row;
    return split(CollageAxis::vertical, 1.0 / (rows - from), std::move(row), gridRows(from + 1, columns, rows));
}

const CollageNode* CollageNode::at(const QList<int>& path) const
{
    const CollageNode* node = this;
    for (int index : path) {
        if (!node->isSplit() || index < 0 || index > 1)
            return nullptr;
        node = &node->children[index];
    }
    return node;
}

bool CollageNode::setRatio(const QList<int>& path, double value)
{
    CollageNode* node = this;
    for (int index : path) {
        if (!node->isSplit() || index < 0 || index > 1)
            return false;
        node = &node->children[index];
    }
    // A path that ends at a leaf is refused. The value is stored as given, without clamping.
    if (!node->isSplit())
        return false;
    node->ratio = value;
    return true;
}
