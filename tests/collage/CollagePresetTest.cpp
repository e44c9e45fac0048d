/*
 * Checks the preset catalogue. For each photo count from two to nine, CollagePreset::all returns a
 * fixed list of layouts, each with an id, a slot tree, an aspect, extra gap and margin, a film
 * flag and a title localized when the list is built. balancedRows splits a count into row lengths
 * and rowsNode turns them into a tree, while best picks a preset from photo orientations.
 * CollageAspects maps an aspect choice to a number for a given preset. Local helpers look presets
 * up by id and make photos of a given size.
 */
#include "collage/CollagePreset.h"
#include "support/TestSupport.h"

#include <functional>
#include <numeric>

#include <gtest/gtest.h>

namespace {

QStringList ids(const QList<CollagePreset>& presets)
{
    QStringList result;
    for (const CollagePreset& p : presets)
        result << p.id;
    return result;
}

// Each photo gets a fresh id; only the width and height differ between the test photos.
PhotoItem photo(double width, double height)
{
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.width = width;
    item.height = height;
    return item;
}

// A missing id throws, and gtest reports that as a failure of the running test.
CollagePreset find(const QList<CollagePreset>& presets, const QString& id)
{
    for (const CollagePreset& p : presets)
        if (p.id == id)
            return p;
    throw std::runtime_error("no preset " + id.toStdString());
}

} // namespace

TEST(CollagePreset, BalancedRows)
{
    // Counts split into rows of two or three with the shorter rows first, for example 7 as 2, 2, 3
    // and 9 as 3, 3, 3.
    const QList<QList<int>> expected{{2}, {3}, {2, 2}, {2, 3}, {3, 3}, {2, 2, 3}, {2, 3, 3}, {3, 3, 3}};
    for (int n = 2; n <= 9; ++n)
        EXPECT_EQ(expected[n - 2], CollagePreset::balancedRows(n)) << n;
}

TEST(CollagePreset, ListsPerCount)
{
    // The order is part of what is checked, and the filmstrip appears only for counts two to six.
    const QList<QStringList> expected{
        {"h2", "v2", "book", "filmstrip"},
        {"h3", "v3", "big-left", "big-top", "gallery", "filmstrip"},
        {"g4", "big3", "label", "row", "column", "filmstrip"},
        {"grid", "row", "column", "filmstrip"},
        {"grid", "g6", "row", "column", "filmstrip"},
        {"grid", "row", "column"},
        {"grid", "row", "column"},
        {"grid", "row", "column"},
    };
    for (int n = 2; n <= 9; ++n) {
        const QList<CollagePreset> list = CollagePreset::all(n);
        EXPECT_EQ(expected[n - 2], ids(list)) << n;
        for (const CollagePreset& p : list) {
            EXPECT_EQ(n, p.count);
            EXPECT_EQ(p.id == "filmstrip", p.film);
            // Every preset's leaves carry the slots 0...n-1 once.
            QList<int> leaves;
            // std::function lets the lambda call itself to collect the leaf slots depth first.
            std::function<void(const CollageNode&)> walk = [&](const CollageNode& node) {
                if (!node.isSplit())
                    leaves << node.slot;
                else
                    for (const CollageNode& child : node.children)
                        walk(child);
            };
            walk(p.node);
            // Sorting before the compare checks that each slot 0...n-1 appears exactly once,
            // whatever order the tree holds them in.
            std::sort(leaves.begin(), leaves.end());
            QList<int> all(n);
            std::iota(all.begin(), all.end(), 0);
            EXPECT_EQ(all, leaves) << p.id.toStdString() << " " << n;
        }
    }
}

TEST(CollagePreset, AspectsAndExtras)
{
    struct Case {
        int n;
        const char* id;
        double aspect, extraGap, extraMargin;
    };
    // The filmstrip aspect grows by 38/35 per frame: 76/35 for two and 228/35 for six.
    const Case cases[] = {
        {2, "book", 1.4, 0.07, 0.075}, {2, "filmstrip", 76.0 / 35, 0, 0}, {3, "gallery", 1.0, 0.06, 0.1},
        {4, "label", 0.8, 0.02, 0.06},  {4, "column", 1 / 3.0, 0, 0},        {5, "grid", 1.5, 0, 0},
        {6, "grid", 1.5, 0, 0},         {7, "grid", 1.0, 0, 0},              {8, "row", 6.0, 0, 0},
        {9, "grid", 1.0, 0, 0},         {6, "filmstrip", 6 * 38.0 / 35, 0, 0},
    };
    for (const Case& c : cases) {
        const CollagePreset p = find(CollagePreset::all(c.n), c.id);
        EXPECT_DOUBLE_EQ(c.aspect, p.aspect) << c.id;
        EXPECT_DOUBLE_EQ(c.extraGap, p.extraGap) << c.id;
        EXPECT_DOUBLE_EQ(c.extraMargin, p.extraMargin) << c.id;
    }
    // Seven photos: the three-cell row at the bottom.
    EXPECT_EQ(CollagePreset::rowsNode({2, 2, 3}, 0), find(CollagePreset::all(7), "grid").node);
    // The third row, slots 4 to 6, is a horizontal chain at the second child of the lower split.
    EXPECT_EQ(CollageNode::chain(CollageAxis::horizontal, 4, 3),
              find(CollagePreset::all(7), "grid").node.children[1].children[1]);
}

TEST(CollagePreset, BestFollowsOrientations)
{
    // Landscape is 4:3, portrait 3:4, and square 1:1.
    const PhotoItem land = photo(4000, 3000), port = photo(3000, 4000), square = photo(2000, 2000);
    struct Case {
        QList<PhotoItem> photos;
        const char* id;
    };
    // Two landscapes stack (v2) while squares or a mixed pair sit side by side (h2). With three
    // photos, a lone landscape gets the big top cell and a lone portrait the big left one.
    const Case cases[] = {
        {{square, square}, "h2"},       {{land, land}, "v2"},           {{land, port}, "h2"},
        {{land, port, port}, "big-top"}, {{port, land, port}, "big-left"}, {{port, port, port}, "h3"},
        {{land, land, land}, "v3"},     {{land, land, land, land}, "g4"}, {QList<PhotoItem>(7, port), "grid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.id), CollagePreset::best(c.photos).id) << c.id;
}

TEST(CollagePreset, TitlesFollowTheLanguageWhenBuilt)
{
    {
        // Titles are fixed when all() runs, so each lookup happens inside the language scope it
        // checks.
        ScopedLanguage french("fr");
        EXPECT_EQ("Bande film", find(CollagePreset::all(6), "filmstrip").title);
        EXPECT_EQ("Six", find(CollagePreset::all(6), "g6").title);
        EXPECT_EQ("Auto", CollageAspects::label(CollageAspect::preset));
    }
    ScopedLanguage chinese("zh");
    EXPECT_EQ("胶片长条", find(CollagePreset::all(6), "filmstrip").title);
    EXPECT_EQ("六宫格", find(CollagePreset::all(6), "g6").title);
    EXPECT_EQ("自动", CollageAspects::label(CollageAspect::preset));
}

TEST(CollagePreset, AspectValues)
{
    // The row preset for eight has aspect 6, which the preset choice returns. The other choices
    // are fixed: 4:5 = 0.8, 3:4 = 0.75 and 9:16 = 0.5625.
    const CollagePreset row8 = find(CollagePreset::all(8), "row");
    const QList<std::pair<CollageAspect, double>> cases{{CollageAspect::preset, 6.0},
                                                        {CollageAspect::square, 1},
                                                        {CollageAspect::portrait45, 0.8},
                                                        {CollageAspect::portrait34, 0.75},
                                                        {CollageAspect::story, 0.5625}};
    for (const auto& [aspect, value] : cases)
        EXPECT_DOUBLE_EQ(value, CollageAspects::value(aspect, row8)) << CollageAspects::label(aspect).toStdString();
}
