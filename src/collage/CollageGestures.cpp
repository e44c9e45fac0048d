/*
 * Pure arithmetic for collage gestures. It turns pointer translations into normalised pan offsets
 * that snap to the centre, pinch magnifications into clamped zooms, and pointer positions into
 * snapped divider ratios and their labels. It also turns a dropped string list into a swap source
 * slot. Nothing is kept between calls; callers pass each gesture's starting state.
 */
#include "collage/CollageGestures.h"

#include "document/AppLanguage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace CollageGestures {

namespace {

// This only ever sets `snapped`; it never clears it, so the caller starts it at false.
double settle(double value, bool& snapped)
{
    if (std::abs(value) < panSnap) {
        snapped = true;
        return 0;
    }
    return std::clamp(value, -1.0, 1.0);
}

} // namespace

Step pan(QSizeF start, QSizeF translation, const QRectF& area, QSizeF photoSize, double zoom)
{
    const double W = photoSize.width();
    const double H = photoSize.height();
    // s is the aspect-fill scale times zoom, and hx/hy are half the overflow, meaning the travel
    // from centre to edge. Example: a 2000 x 1000 photo in a 400 x 400 area at zoom 1 gives s =
    // 0.4, a drawn size of 800 x 400 and hx = 200. Dragging 100 right from 0 gives 0.5.
    const double s = std::max(area.width() / std::max(W, 1.0), area.height() / std::max(H, 1.0)) * zoom;
    // A floor of one point keeps the division finite without overflow.
    const double hx = std::max((W * s - area.width()) / 2, 1.0);
    const double hy = std::max((H * s - area.height()) / 2, 1.0);
    Step step;
    bool snappedX = false, snappedY = false;
    const double x = settle(start.width() + translation.width() / hx, snappedX);
    const double y = settle(start.height() + translation.height() / hy, snappedY);
    step.offset = QSizeF(x, y);
    step.snapped = snappedX || snappedY;
    return step;
}

double zoom(double start, double magnification)
{
    const double z = start * magnification;
    // A NaN product, such as one from a NaN magnification, falls back to the smallest zoom instead
    // of passing through the clamp.
    if (std::isnan(z))
        return minZoom;
    return std::min(std::max(z, minZoom), maxZoom);
}

Ratio dividerRatio(const CollageDivider& d, QPointF p)
{
    const bool across = d.axis == CollageAxis::horizontal;
    double length = across ? d.parent.width() : d.parent.height();
    // The negated comparison also catches a NaN length.
    if (!(length >= 1))
        length = 1;
    double r = across ? (p.x() - d.parent.left()) / length : (p.y() - d.parent.top()) / length;
    if (std::isnan(r))
        r = 0.5;
    r = std::min(std::max(r, minRatio), maxRatio);
    // The ratio is clamped before the snap test, so 0.16 stays at 0.16 and 0.49 snaps to 0.5.
    for (double target : {0.5, 1.0 / 3, 2.0 / 3}) {
        if (std::abs(r - target) < ratioSnap)
            return {target, true};
    }
    return {r, false};
}

QString ratioLabel(const Ratio& ratio)
{
    if (ratio.snapped && std::abs(ratio.value - 0.5) < 0.001)
        return AppLanguage::text("居中 · 50 : 50", "Centered · 50 : 50", "Centré · 50 : 50");
    // 0.333 rounds to 33 and prints "33 : 67". An unsnapped 0.5 prints "50 : 50" without the
    // centred wording.
    const long p = std::lround(ratio.value * 100);
    return QString::number(p) + QStringLiteral(" : ") + QString::number(100 - p);
}

std::optional<int> swapSource(const QStringList& dropped, int target, int cellCount)
{
    if (dropped.isEmpty())
        return std::nullopt;
    // The pattern rejects strings such as " 3" or "3a". toInt's ok flag then rejects values too
    // large for an int.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString& text = dropped.first();
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int source = text.toInt(&ok);
    if (!ok || source == target || source < 0 || source >= cellCount)
        return std::nullopt;
    return source;
}

} // namespace CollageGestures
