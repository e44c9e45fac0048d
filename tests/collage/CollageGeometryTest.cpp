/*
 * Tests the binary layout tree and how it is measured. CollageNode builds leaves and two-child
 * splits, and CollageGeometry::layout turns a tree, a rectangle and a gap into a map from slot to
 * cell rectangle plus a list of dividers. The helpers beside and above build horizontal and
 * vertical splits so the cases read as trees. Further cases cover chains and row grids from the
 * node factories, the gap arithmetic, malformed splits, the pre-order ids of dividers, and
 * setRatio, which finds one split by a path of child indices and must refuse paths that do not fit
 * the tree.
 */
#include "collage/CollageGeometry.h"
#include "imaging/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

CollageNode leaf(int slot)
{
    return CollageNode::leaf(slot);
}

// A horizontal split sets its children side by side, with the ratio share of the width going to
// the first one.
CollageNode beside(CollageNode a, CollageNode b, double ratio = 0.5)
{
    return CollageNode::split(CollageAxis::horizontal, ratio, std::move(a), std::move(b));
}

CollageNode above(CollageNode a, CollageNode b, double ratio = 0.5)
{
    return CollageNode::split(CollageAxis::vertical, ratio, std::move(a), std::move(b));
}

// Keeps the layout's divider order so the tests can check pre-order numbering.
QStringList dividerIds(const CollageLayout& layout)
{
    QStringList ids;
    for (const CollageDivider& d : layout.dividers)
        ids << d.id();
    return ids;
}

} // namespace

TEST(CollageGeometry, SingleLeafIsTheWholeRectangle)
{
    const CollageLayout layout = CollageGeometry::layout(leaf(3), QRectF(10, 20, 300, 200), 15);
    ASSERT_EQ(1, layout.cells.size());
    EXPECT_EQ(QRectF(10, 20, 300, 200), layout.cells.value(3));
    EXPECT_TRUE(layout.dividers.isEmpty());
}

TEST(CollageGeometry, ChainLeansRightAndGivesEqualCells)
{
    // A chain of three puts its first slot in a third and leans the rest right as a nested chain
    // at 0.5. That is how 300 points split into three cells of 100.
    const CollageNode chain = CollageNode::chain(CollageAxis::horizontal, 2, 3);
    ASSERT_TRUE(chain.isSplit());
    EXPECT_DOUBLE_EQ(1.0 / 3, chain.ratio);
    EXPECT_EQ(leaf(2), chain.children[0]);
    EXPECT_EQ(beside(leaf(3), leaf(4), 0.5), chain.children[1]);

    const CollageLayout layout = CollageGeometry::layout(chain, QRectF(0, 0, 300, 50), 0);
    ASSERT_EQ((QList<int>{2, 3, 4}), layout.cells.keys());
    for (int slot = 2; slot <= 4; ++slot)
        RenderTest::expectRect(QRectF((slot - 2) * 100, 0, 100, 50), layout.cells.value(slot), 1e-9);

    // A count of one or fewer gives a single leaf at the first slot.
    for (int count : {1, 0, -3})
        EXPECT_EQ(leaf(5), CollageNode::chain(CollageAxis::vertical, 5, count)) << count;
}

TEST(CollageGeometry, GapSeparatesSiblingsOnly)
{
    struct Case {
        CollageNode node;
        QRectF rect;
        double gap;
        QRectF first, second;
        double divider;
    };
    // Traces: 210 wide minus a gap of 10 leaves 200, so each child gets 100, the second starts at
    // 110, and the divider sits at 105, the middle of the gap. Vertically at 0.25, 400 splits into
    // 100 and 300, and the divider is at 10 + 100 + 5 = 115. With only 6 wide the share clamps to
    // 0, and the divider is still 5 past the first child's end, at 45.
    const Case cases[] = {
        {beside(leaf(0), leaf(1)), QRectF(0, 0, 210, 100), 10, QRectF(0, 0, 100, 100), QRectF(110, 0, 100, 100), 105},
        {above(leaf(0), leaf(1), 0.25), QRectF(5, 10, 50, 410), 10, QRectF(5, 10, 50, 100), QRectF(5, 120, 50, 300),
         115},
        // Narrower than the gap: both children get nothing, the second starts after the gap.
        {beside(leaf(0), leaf(1)), QRectF(40, 0, 6, 100), 10, QRectF(40, 0, 0, 100), QRectF(50, 0, 0, 100), 45},
    };
    for (const Case& c : cases) {
        const CollageLayout layout = CollageGeometry::layout(c.node, c.rect, c.gap);
        EXPECT_EQ(c.first, layout.cells.value(0));
        EXPECT_EQ(c.second, layout.cells.value(1));
        ASSERT_EQ(1, layout.dividers.size());
        EXPECT_DOUBLE_EQ(c.divider, layout.dividers[0].position);
        // The divider keeps the whole rectangle of its split, which is the length a later drag is
        // measured against.
        EXPECT_EQ(c.rect, layout.dividers[0].parent);
        EXPECT_EQ(*c.node.axis, layout.dividers[0].axis);
    }
}

TEST(CollageGeometry, GridRowsNumbersSlotsRowByRow)
{
    // Six slots in three rows of two: the root gives the first row a third, and its second child
    // splits the remaining two rows at half.
    const CollageNode grid = CollageNode::gridRows(0, 2, 3);
    EXPECT_DOUBLE_EQ(1.0 / 3, grid.ratio);
    EXPECT_DOUBLE_EQ(0.5, grid.children[1].ratio);
    const CollageLayout layout = CollageGeometry::layout(grid, QRectF(0, 0, 200, 300), 0);
    const QList<QPointF> topLefts{{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}, {100, 200}};
    ASSERT_EQ(6, layout.cells.size());
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_NEAR(topLefts[slot].x(), layout.cells.value(slot).x(), 1e-9) << slot;
        EXPECT_NEAR(topLefts[slot].y(), layout.cells.value(slot).y(), 1e-9) << slot;
    }
}

TEST(CollageGeometry, MalformedSplitIsALeaf)
{
    // The node has an axis but only one child, so layout treats it as a leaf. Its own slot 4 fills
    // the rectangle, and the child's slot 7 is ignored.
    CollageNode lopsided;
    lopsided.axis = CollageAxis::horizontal;
    lopsided.slot = 4;
    lopsided.children = {leaf(7)};
    const CollageLayout layout = CollageGeometry::layout(lopsided, QRectF(0, 0, 100, 100), 5);
    EXPECT_EQ((QList<int>{4}), layout.cells.keys());
    EXPECT_TRUE(layout.dividers.isEmpty());
}

TEST(CollageGeometry, DividersComeInPreOrderWithTheirIds)
{
    // Ids are the child-index path to the split, joined by "-", with the root's path empty. Leaves
    // add no divider, so in the first tree "1-1" is the split under children[1].children[1].
    const CollageNode tree = beside(above(leaf(0), leaf(1)), above(leaf(2), beside(leaf(3), leaf(4))));
    const CollageNode deeper = beside(above(beside(leaf(0), leaf(1)), beside(leaf(2), leaf(3))),
                                      above(beside(leaf(4), leaf(5)), beside(leaf(6), leaf(7))));
    EXPECT_EQ((QStringList{"", "0", "1", "1-1"}), dividerIds(CollageGeometry::layout(tree, QRectF(0, 0, 8, 8), 0)));
    EXPECT_EQ((QStringList{"", "0", "0-0", "0-1", "1", "1-0", "1-1"}),
              dividerIds(CollageGeometry::layout(deeper, QRectF(0, 0, 8, 8), 0)));
}

TEST(CollageGeometry, SetRatioChangesOnlyTheSplitOnItsPath)
{
    const CollageNode tree = beside(above(leaf(0), leaf(1)), above(leaf(2), beside(leaf(3), leaf(4))));
    CollageNode root = tree;
    // The empty path addresses the root; only its ratio changes.
    ASSERT_TRUE(root.setRatio({}, 0.3));
    EXPECT_DOUBLE_EQ(0.3, root.ratio);
    EXPECT_EQ(tree.children, root.children);

    CollageNode inner = tree;
    ASSERT_TRUE(inner.setRatio({1, 1}, 0.3));
    EXPECT_DOUBLE_EQ(0.3, inner.children[1].children[1].ratio);
    // Setting the ratio back to the tree's 0.5 and comparing the whole tree shows that nothing
    // else on or off the path moved.
    inner.children[1].children[1].ratio = 0.5;
    EXPECT_EQ(tree, inner);
}

// A divider of an older tree (the layout was rebuilt mid-drag) never indexes
// past the current one.
TEST(CollageGeometry, StalePathsChangeNothing)
{
    const CollageNode tree = beside(leaf(0), above(leaf(1), leaf(2)));
    // Each path runs into a leaf ({0}, {1, 0}, {1, 1, 0}, {0, 0, 0, 0}) or uses an index outside
    // the children ({2}, {-1}).
    for (const QList<int>& path : {QList<int>{0}, QList<int>{1, 0}, QList<int>{1, 1, 0}, QList<int>{2},
                                   QList<int>{-1}, QList<int>{0, 0, 0, 0}}) {
        CollageNode node = tree;
        // The failure message shows one x per path step, so each case can be told apart by its
        // length.
        EXPECT_FALSE(node.setRatio(path, 0.2)) << QStringList(path.size(), "x").join("").toStdString();
        EXPECT_EQ(tree, node);
    }
}

TEST(CollageGeometry, EqualityComparesEveryField)
{
    // Changing the slot, the axis or the ratio alone each makes two trees unequal.
    const CollageNode tree = beside(leaf(0), leaf(1));
    EXPECT_EQ(tree, beside(leaf(0), leaf(1)));
    EXPECT_NE(tree, beside(leaf(0), leaf(2)));
    EXPECT_NE(tree, above(leaf(0), leaf(1)));
    EXPECT_NE(tree, beside(leaf(0), leaf(1), 0.4));
}
