/*
 * Tests the pure functions behind the collage editing gestures: panning and zooming a photo inside
 * its cell, dragging a divider to a new ratio with snapping and a percentage label, reading a
 * dropped payload as the source of a swap, and finding which slots a frame copy reaches. Each
 * function takes the geometry it needs as arguments, so no widget is involved. The frame-copy
 * cases build trees with CollageNode and presets, and one changes a ratio with setRatio between
 * queries to show that the targets come from the current layout.
 */
#include "collage/CollageFrameCopy.h"
#include "collage/CollageGestures.h"
#include "collage/CollagePreset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The 4:3 photo fills the 300 x 200 area when drawn at 300 x 225, so it overflows only vertically.
const QRectF area(0, 0, 300, 200);
const QSizeF photo(4000, 3000);

// Only the axis and the parent rectangle matter to dividerRatio here; the id and position stay
// empty and zero.
CollageDivider divider(CollageAxis axis, QRectF parent)
{
    return CollageDivider{{}, axis, parent, 0};
}

} // namespace

TEST(CollagePan, FollowsThePointerUntilAnEdgeAndSnapsNearTheMiddle)
{
    struct Case {
        QSizeF start, translation;
        double zoom;
        QSizeF offset;
        bool snapped;
    };
    // Drawn 300 x 225 at zoom 1: half overflows 1 (floored) and 12.5.
    const Case cases[] = {
        {{0, 0}, {0, 10}, 1, {0, 0.8}, true}, // x stays 0: counts as snapped
        {{0, 0}, {0, 20}, 1, {0, 1}, true},
        {{0, 0}, {0, -20}, 1, {0, -1}, true},
        {{0, 0}, {0, 0.5}, 1, {0, 0}, true}, // 0.04 snaps to 0
        {{0, 0.5}, {0, -5}, 1, {0, 0.1}, true},
        {{0, 0}, {0.5, 10}, 1, {0.5, 0.8}, false}, // x overflow floored at 1 point
        {{0, 0}, {-150, 0}, 2, {-1, 0}, true},     // zoom 2: half overflow 150
        {{0.2, 0}, {-15, 0}, 2, {0.1, 0}, true},
    };
    // The offset is start plus translation divided by the half overflow, clamped to -1...1. For
    // example 10 / 12.5 = 0.8, 20 / 12.5 clamps to 1, and at zoom 2 the horizontal half overflow
    // is (600 - 300) / 2 = 150, so 0.2 - 15 / 150 = 0.1.
    for (const Case& c : cases) {
        const CollageGestures::Step step = CollageGestures::pan(c.start, c.translation, area, photo, c.zoom);
        EXPECT_NEAR(c.offset.width(), step.offset.width(), 1e-12);
        EXPECT_NEAR(c.offset.height(), step.offset.height(), 1e-12);
        EXPECT_EQ(c.snapped, step.snapped);
    }
}

TEST(CollageZoom, ClampedFromOneToFour)
{
    // The zoom is start times magnification clamped to 1...4: 1.5 x 2 = 3, 1.5 x 4 = 6 becomes 4,
    // 1.5 x 0.5 = 0.75 becomes 1, and a magnification of NaN gives 1.
    const QList<std::tuple<double, double, double>> cases{
        {1.5, 2, 3}, {1.5, 4, 4}, {1.5, 0.5, 1}, {2, 0, 1}, {1, std::nan(""), 1}};
    for (const auto& [start, magnification, expected] : cases)
        EXPECT_DOUBLE_EQ(expected, CollageGestures::zoom(start, magnification)) << start << " x " << magnification;
}

TEST(CollageDividerDrag, ClampsSnapsAndLabels)
{
    ScopedLanguage english("en");
    // The ratio is x over the 400-wide parent, clamped to 0.15...0.85, so 30 (0.075) and -5000
    // both give 0.15. 206 (0.515) and 195 (0.4875) snap to a half but 210 (0.525) does not, and
    // 137 (0.3425) and 270 (0.675) snap to thirds. Labels round to whole percentages, so 52.5
    // reads "53 : 47".
    const CollageDivider d = divider(CollageAxis::horizontal, QRectF(0, 0, 400, 300));
    struct Case {
        double x;
        double ratio;
        bool snapped;
        const char* label;
    };
    const Case cases[] = {
        {100, 0.25, false, "25 : 75"},   {30, 0.15, false, "15 : 85"},
        {380, 0.85, false, "85 : 15"},   {206, 0.5, true, "Centered · 50 : 50"},
        {195, 0.5, true, "Centered · 50 : 50"}, {210, 0.525, false, "53 : 47"},
        {137, 1.0 / 3, true, "33 : 67"}, {270, 2.0 / 3, true, "67 : 33"},
        {-5000, 0.15, false, "15 : 85"},
    };
    for (const Case& c : cases) {
        const CollageGestures::Ratio r = CollageGestures::dividerRatio(d, QPointF(c.x, 150));
        EXPECT_DOUBLE_EQ(c.ratio, r.value) << c.x;
        EXPECT_EQ(c.snapped, r.snapped) << c.x;
        EXPECT_EQ(QString::fromUtf8(c.label), CollageGestures::ratioLabel(r)) << c.x;
    }
    // Vertical splits measure y from the parent's top; a parent under one
    // point long divides by one.
    EXPECT_DOUBLE_EQ(0.25, CollageGestures::dividerRatio(divider(CollageAxis::vertical, QRectF(0, 100, 50, 400)),
                                                         QPointF(999, 200))
                               .value);
    // In the vertical case above, (200 - 100) / 400 = 0.25. Here the 0.2-wide parent divides by 1,
    // so (12 - 10) / 1 = 2, which clamps to 0.85.
    EXPECT_DOUBLE_EQ(0.85, CollageGestures::dividerRatio(divider(CollageAxis::horizontal, QRectF(10, 0, 0.2, 9)),
                                                         QPointF(12, 0))
                               .value);
    ScopedLanguage french("fr");
    EXPECT_EQ("Centré · 50 : 50", CollageGestures::ratioLabel({0.5, true}));
}

TEST(CollageSwap, PayloadMustNameAnotherExistingCell)
{
    struct Case {
        QStringList dropped;
        std::optional<int> source;
    };
    // Only the first dropped string counts. It must be plain decimal digits, a leading plus
    // allowed, naming a slot other than the target 0 and below the count of 3. Spaces, decimals,
    // negatives, slots out of range and numbers too long to fit are all rejected.
    const Case cases[] = {
        {{"2"}, 2},   {{"+2"}, 2},        {{"1", "2"}, 1},    {{"0"}, std::nullopt}, {{"x"}, std::nullopt},
        {{""}, std::nullopt}, {{}, std::nullopt}, {{"7"}, std::nullopt}, {{"-1"}, std::nullopt},
        {{" 2"}, std::nullopt}, {{"2 "}, std::nullopt}, {{"2.0"}, std::nullopt},
        {{"99999999999999999999"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.source, CollageGestures::swapSource(c.dropped, 0, 3)) << c.dropped.join('|').toStdString();
}

TEST(CollageFrameCopy, RowsAndColumnsAreFoundInTheLayout)
{
    // In bigLeft, slot 0 fills the left 62% at full height, and slots 1 and 2 stack on the right.
    // So slot 0's row reaches all three while its column holds only itself.
    const CollageNode grid = CollageNode::gridRows(0, 2, 2);
    const CollageNode bigLeft = CollageNode::split(
        CollageAxis::horizontal, 0.62, CollageNode::leaf(0),
        CollageNode::split(CollageAxis::vertical, 0.5, CollageNode::leaf(1), CollageNode::leaf(2)));
    struct Case {
        CollageNode node;
        int slot;
        CopyScope scope;
        QList<int> reached;
    };
    const Case cases[] = {
        {grid, 0, CopyScope::row, {0, 1}},       {grid, 0, CopyScope::column, {0, 2}},
        {grid, 0, CopyScope::all, {0, 1, 2, 3}}, {bigLeft, 0, CopyScope::row, {0, 1, 2}},
        {bigLeft, 0, CopyScope::column, {0}},    {bigLeft, 1, CopyScope::row, {0, 1}},
        {bigLeft, 1, CopyScope::column, {1, 2}}, {grid, 4, CopyScope::all, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reached, CollageFrameCopy::targets(c.node, 1.0, c.slot, c.scope, 4));
    // Slots beyond the cells are left out.
    EXPECT_EQ((QList<int>{0, 1}), CollageFrameCopy::targets(grid, 1.0, 0, CopyScope::all, 2));
}

TEST(CollageFrameCopy, FollowsADraggedDivider)
{
    // Two rows of two; the lower row's divider dragged so its cells no longer
    // line up with the upper row's.
    CollageNode node = CollageNode::gridRows(0, 2, 2);
    EXPECT_EQ((QList<int>{0, 2}), CollageFrameCopy::targets(node, 1.0, 0, CopyScope::column, 4));
    // Path {1} is the lower row's split. At 0.85, slot 2 spans 0...85% of the width and slot 3
    // spans 85...100%.
    ASSERT_TRUE(node.setRatio({1}, 0.85));
    // Slot 0's column (0...50%) overlaps only slot 2, while slot 1's (50...100%) overlaps both
    // lower cells.
    EXPECT_EQ((QList<int>{0, 2}), CollageFrameCopy::targets(node, 1.0, 0, CopyScope::column, 4));
    EXPECT_EQ((QList<int>{1, 2, 3}), CollageFrameCopy::targets(node, 1.0, 1, CopyScope::column, 4));
    // At 0.15, slot 2 spans 0...15% and slot 3 spans 15...100%, so slot 0's column now overlaps
    // both.
    ASSERT_TRUE(node.setRatio({1}, 0.15));
    EXPECT_EQ((QList<int>{0, 2, 3}), CollageFrameCopy::targets(node, 1.0, 0, CopyScope::column, 4));
}

TEST(CollageFrameCopy, NarrowRatiosLayOutAtTheFloor)
{
    // A column of nine at 1 / 6.75: laid out at 0.2, each cell still over one
    // unit tall, so a row holds only its own cell.
    const CollagePreset column = CollagePreset::all(9)[2];
    ASSERT_EQ("column", column.id);
    // The column stacks its nine cells vertically, so a row holds one cell and a column holds all
    // nine.
    EXPECT_EQ((QList<int>{4}), CollageFrameCopy::targets(column.node, column.aspect, 4, CopyScope::row, 9));
    EXPECT_EQ(9, CollageFrameCopy::targets(column.node, column.aspect, 4, CopyScope::column, 9).size());
}
