#pragma once

#include <QList>

#include <optional>

// The axis of a split: `horizontal` puts the two children side by side (the
// first on the left) and divides the width; `vertical` stacks them (the first
// on top) and divides the height.
enum class CollageAxis { horizontal, vertical };

// One node of a collage's layout tree, a plain value. A split has an axis and
// exactly two children; a leaf is one cell and names the slot (index into the
// studio's cell list) it shows. A node with an axis but not two children is
// treated as a leaf everywhere.
struct CollageNode {
    std::optional<CollageAxis> axis;
    double ratio = 0.5; // the first child's share of the length left after the gap
    QList<CollageNode> children;
    int slot = 0;

    static CollageNode leaf(int slot);
    static CollageNode split(CollageAxis axis, double ratio, CollageNode first, CollageNode second);

    // `count` equal cells along `axis`, slots `from`...`from + count - 1`; a
    // count below 2 gives one leaf.
    static CollageNode chain(CollageAxis axis, int from, int count);
    // Rows `from`...`rows - 1` of a grid of `columns` equal cells per row, all
    // rows of equal height, slots row by row.
    static CollageNode gridRows(int from, int columns, int rows);

    bool isSplit() const { return axis.has_value() && children.size() == 2; }

    // Sets the ratio of the split that `path` (child indices from this node)
    // leads to, as given. A path that leaves the tree or ends on a leaf (a
    // stale path from a tree that has since been rebuilt) changes nothing and
    // returns false.
    bool setRatio(const QList<int>& path, double value);
    // The node `path` leads to, or null when it leaves the tree.
    const CollageNode* at(const QList<int>& path) const;

    friend bool operator==(const CollageNode&, const CollageNode&) = default;
};
