/*
 * Builds the list of layouts offered for a photo count, each with an id, a localized title, a
 * ratio and a tree of slots numbered from 0, and picks one from the photos' orientations. Counts
 * of 2, 3 and 4 get fixed lists. Any other count gets a balanced grid, plus row, column and film
 * strip where the count allows. `best` matches an id from `wantedId` against `all`, so every id it
 * returns must exist in the list for that count. The aspect helpers map the studio's ratio choice
 * to a label and a ratio.
 */
#include "collage/CollagePreset.h"

#include "document/AppLanguage.h"

#include <algorithm>

namespace {

constexpr double filmFrameUnits = 38.0; // one 36-unit frame plus its 2-unit gap
constexpr double filmHeightUnits = 35.0;
// A row of n cells gets ratio n × 0.75 and a column 1 / (n × 0.75); four photos give 3.0 and 1/3.
constexpr double stripCellAspect = 0.75;

CollageNode leaf(int slot)
{
    return CollageNode::leaf(slot);
}

CollageNode beside(CollageNode a, CollageNode b, double ratio)
{
    return CollageNode::split(CollageAxis::horizontal, ratio, std::move(a), std::move(b));
}

CollageNode above(CollageNode a, CollageNode b, double ratio)
{
    return CollageNode::split(CollageAxis::vertical, ratio, std::move(a), std::move(b));
}

CollageNode chainH(int from, int count)
{
    return CollageNode::chain(CollageAxis::horizontal, from, count);
}

CollageNode chainV(int from, int count)
{
    return CollageNode::chain(CollageAxis::vertical, from, count);
}

CollagePreset preset(const char* id, const QString& title, int n, double aspect, CollageNode node,
                     double extraGap = 0, double extraMargin = 0)
{
    // Every preset starts as not the film strip; `filmStrip` sets the flag afterwards.
    return CollagePreset{QString::fromLatin1(id), title, n, aspect, std::move(node), false, extraGap, extraMargin};
}

CollagePreset filmStrip(int n)
{
    CollagePreset strip = preset("filmstrip", AppLanguage::text("胶片长条", "Film strip", "Bande film"), n,
                                 n * filmFrameUnits / filmHeightUnits, chainH(0, n));
    strip.film = true;
    return strip;
}

CollagePreset row(int n)
{
    return preset("row", AppLanguage::text("横向拼接", "Row", "En ligne"), n, n * stripCellAspect, chainH(0, n));
}

CollagePreset column(int n)
{
    return preset("column", AppLanguage::text("纵向拼接", "Column", "En colonne"), n, 1 / (n * stripCellAspect),
                  chainV(0, n));
}

QList<CollagePreset> forTwo()
{
    return {
        preset("h2", AppLanguage::text("左右", "Side by side", "Côte à côte"), 2, 1.0, beside(leaf(0), leaf(1), 0.5)),
        preset("v2", AppLanguage::text("上下", "Stacked", "Superposé"), 2, 0.8, above(leaf(0), leaf(1), 0.5)),
        preset("book", AppLanguage::text("书页对开", "Open book", "Livre ouvert"), 2, 1.4,
               beside(leaf(0), leaf(1), 0.5), 0.07, 0.075),
        filmStrip(2),
    };
}

QList<CollagePreset> forThree()
{
    return {
        preset("h3", AppLanguage::text("三联横", "Triptych", "Triptyque"), 3, 1.25, chainH(0, 3)),
        preset("v3", AppLanguage::text("三联竖", "Three stacked", "Trois empilées"), 3, 0.75, chainV(0, 3)),
        preset("big-left", AppLanguage::text("一大两小", "One + two", "Un + deux"), 3, 1.0,
               beside(leaf(0), above(leaf(1), leaf(2), 0.5), 0.62)),
        preset("big-top", AppLanguage::text("上大下小", "Hero + two", "Grande + deux"), 3, 0.8,
               above(leaf(0), beside(leaf(1), leaf(2), 0.5), 0.62)),
        preset("gallery", AppLanguage::text("画廊挂墙", "Gallery wall", "Mur de galerie"), 3, 1.0,
               beside(leaf(0), above(leaf(1), leaf(2), 0.45), 0.56), 0.06, 0.1),
        filmStrip(3),
    };
}

QList<CollagePreset> forFour()
{
    return {
        preset("g4", AppLanguage::text("田字", "Four", "Quatre"), 4, 1.0, CollageNode::gridRows(0, 2, 2)),
        preset("big3", AppLanguage::text("一大三小", "One + three", "Un + trois"), 4, 1.0,
               beside(leaf(0), chainV(1, 3), 0.66)),
        preset("label", AppLanguage::text("展签", "Exhibit", "Cartel"), 4, 0.8, above(leaf(0), chainH(1, 3), 0.72),
               0.02, 0.06),
        row(4),
        column(4),
        filmStrip(4),
    };
}

QList<CollagePreset> forMany(int n)
{
    // The grid's ratio is its widest row over its row count: for five photos the rows are [2, 3],
    // so 3/2 = 1.5.
    const QList<int> rows = CollagePreset::balancedRows(n);
    const int widest = rows.isEmpty() ? 1 : *std::max_element(rows.begin(), rows.end());
    QList<CollagePreset> list{preset("grid", AppLanguage::text("宫格", "Grid", "Grille"), n,
                                     double(widest) / std::max<qsizetype>(rows.size(), 1),
                                     CollagePreset::rowsNode(rows, 0))};
    if (n == 6)
        list << preset("g6", AppLanguage::text("六宫格", "Six", "Six"), 6, 0.75, CollageNode::gridRows(0, 2, 3));
    // Row and column presets appear only from four photos up, and the film strip only up to six,
    // so a single photo gets just the grid and a one-frame strip.
    if (n >= 4)
        list << row(n) << column(n);
    if (n <= 6)
        list << filmStrip(n);
    return list;
}

bool landscape(const PhotoItem& photo)
{
    // A square photo counts as portrait, since the test is strict.
    return photo.height < photo.width;
}

QString wantedId(const QList<PhotoItem>& photos)
{
    const qsizetype n = photos.size();
    const auto landscapes = std::count_if(photos.begin(), photos.end(), landscape);
    switch (n) {
    case 2:
        // Two landscapes are stacked; any other pair is placed side by side.
        return landscapes == 2 ? QStringLiteral("v2") : QStringLiteral("h2");
    case 3:
        if (landscapes == 3)
            return QStringLiteral("v3");
        if (landscapes == 0)
            return QStringLiteral("h3");
        // With mixed orientations the first photo takes the large cell: on top when it is
        // landscape, on the left otherwise.
        return landscape(photos.first()) ? QStringLiteral("big-top") : QStringLiteral("big-left");
    case 4:
        return QStringLiteral("g4");
    default:
        return QStringLiteral("grid");
    }
}

} // namespace

QList<CollagePreset> CollagePreset::all(int count)
{
    switch (count) {
    case 2:
        return forTwo();
    case 3:
        return forThree();
    case 4:
        return forFour();
    default:
        // A count of zero or below is treated as one photo.
        return forMany(std::max(count, 1));
    }
}

CollagePreset CollagePreset::best(const QList<PhotoItem>& photos)
{
    const QList<CollagePreset> list = all(int(photos.size()));
    const QString wanted = wantedId(photos);
    for (const CollagePreset& candidate : list)
        if (candidate.id == wanted)
            return candidate;
    // Reached only when the wanted id is absent; no list here is empty, so `first` has an element.
    return list.first();
}

QList<int> CollagePreset::balancedRows(int count)
{
    const int n = std::max(count, 1);
    // ceil(n / 3) rows keeps every row at three cells or fewer. For example, n = 7 gives 3 rows of
    // 7 / 3 = 2 cells each, and the one cell left over makes the lengths [2, 2, 3].
    const int rows = (n + 2) / 3;
    QList<int> lengths(rows, n / rows);
    // The remainder goes one cell each to the last rows, from the bottom up.
    for (int extra = n - rows * (n / rows), i = rows - 1; extra > 0; --extra, --i)
        ++lengths[i];
    return lengths;
}

CollageNode CollagePreset::rowsNode(const QList<int>& rows, int from)
{
    // An empty list still yields one leaf at slot `from`.
    CollageNode first = chainH(from, rows.value(0, 1));
    if (rows.size() <= 1)
        return first;
    // A ratio of 1 / rows gives equal heights at every depth: with three rows the first takes 1/3,
    // and the remaining two split at 1/2. Slot numbering continues after the first row's cells.
    return above(std::move(first), rowsNode(rows.mid(1), from + rows[0]), 1.0 / rows.size());
}

namespace CollageAspects {

QList<CollageAspect> allCases()
{
    return {CollageAspect::preset, CollageAspect::square, CollageAspect::portrait45, CollageAspect::portrait34,
            CollageAspect::story};
}

QString label(CollageAspect aspect)
{
    switch (aspect) {
    case CollageAspect::preset:
        return AppLanguage::text("自动", "Auto", "Auto");
    case CollageAspect::square:
        return QStringLiteral("1:1");
    case CollageAspect::portrait45:
        return QStringLiteral("4:5");
    case CollageAspect::portrait34:
        return QStringLiteral("3:4");
    case CollageAspect::story:
        return QStringLiteral("9:16");
    }
    return {};
}

double value(CollageAspect aspect, const CollagePreset& current)
{
    switch (aspect) {
    case CollageAspect::preset:
        // `preset` defers to the chosen preset's own ratio. The fixed cases match their labels,
        // for example 9:16 = 0.5625.
        return current.aspect;
    case CollageAspect::square:
        return 1;
    case CollageAspect::portrait45:
        return 0.8;
    case CollageAspect::portrait34:
        return 0.75;
    case CollageAspect::story:
        return 0.5625;
    }
    // An enum value outside the listed cases gives ratio 1, just as `label` gives an empty string.
    return 1;
}

} // namespace CollageAspects
