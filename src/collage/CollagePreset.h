#pragma once

#include "collage/CollageNode.h"
#include "document/PhotoItem.h"

#include <QList>
#include <QString>

// A named starting layout for a number of photos: its tree, the collage's
// width-to-height ratio, whether it is the film strip, and spacing that it
// adds to the user's (fractions of the collage's short side).
struct CollagePreset {
    QString id; // stable within its photo count
    QString title; // in the interface language current when the list was built
    int count = 0;
    double aspect = 1;
    CollageNode node;
    bool film = false;
    double extraGap = 0;
    double extraMargin = 0;

    // The presets offered for `count` photos, in display order.
    static QList<CollagePreset> all(int count);
    // The automatic choice for these photos from their orientations; always
    // one of all(photos.size()).
    static CollagePreset best(const QList<PhotoItem>& photos);
    // Cells per row of the grid preset for `count` photos.
    static QList<int> balancedRows(int count);
    // A stack of equal-height rows of equal cells, slots row by row from `from`.
    static CollageNode rowsNode(const QList<int>& rows, int from);
};

// The ratio choice of the studio.
enum class CollageAspect { preset, square, portrait45, portrait34, story };

namespace CollageAspects {

QList<CollageAspect> allCases();
// The picker label in the current interface language.
QString label(CollageAspect aspect);
// Width / height: `preset` follows the current preset's own ratio.
double value(CollageAspect aspect, const CollagePreset& current);

} // namespace CollageAspects
