#pragma once

#include "collage/CollageGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The arithmetic behind the board's gestures: pan and zoom of a cell's photo,
// the divider drag with its clamp and snaps, and the swap payload.
namespace CollageGestures {

inline constexpr double minZoom = 1;
inline constexpr double maxZoom = 4;
inline constexpr double panSnap = 0.06;
inline constexpr double minRatio = 0.15;
inline constexpr double maxRatio = 0.85;
inline constexpr double ratioSnap = 0.02;

struct Step {
    QSizeF offset;
    bool snapped = false;
};

// The pan of a photo of `photoSize` in `area` at `zoom` after the pointer
// moved by `translation` from where a pan that began at `start` began: the
// photo follows the pointer until an edge; a component below 0.06 in
// magnitude snaps to 0, others are clamped to -1...1.
Step pan(QSizeF start, QSizeF translation, const QRectF& area, QSizeF photoSize, double zoom);

// The zoom after a pinch of `magnification` begun at `start`, within 1...4.
double zoom(double start, double magnification);

struct Ratio {
    double value = 0.5;
    bool snapped = false;
};

// The ratio of the split of `divider` for the pointer at `point`, measured
// against the parent's whole length (gap included), clamped to 0.15...0.85
// and snapped to 1/2, 1/3 or 2/3 within 0.02.
Ratio dividerRatio(const CollageDivider& divider, QPointF point);

// "33 : 67", or "Centered · 50 : 50" in the interface language when snapped
// to the middle.
QString ratioLabel(const Ratio& ratio);

// The source slot of a swap dropped on `target`: the first dropped string
// as a decimal integer (an optional sign, nothing else) naming another
// existing cell; nothing for anything else.
std::optional<int> swapSource(const QStringList& dropped, int target, int cellCount);

} // namespace CollageGestures
