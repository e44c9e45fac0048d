/*
 * Pure maths for the signing canvas: the zoom range, the insets that centre a small reference and
 * the limits on the scroll offset. fitted recomputes the zoom range on each view size change,
 * keeping the viewed centre and the zoom's ratio to the fitted scale. zoomedAbout and scrolledBy
 * move one CanvasScroll within that range. Each step that changes the zoom recomputes the insets
 * before clamping the offset, because the allowed offset range depends on them.
 */
#include "signature/ReferenceCanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace ReferenceCanvasGeometry {

namespace {

// Keeps divisions by the zoom finite when it is zero or negative.
constexpr double zoomFloor = 0.0001;

double floored(double zoom)
{
    return std::max(zoom, zoomFloor);
}

} // namespace

QSizeF referenceSize(QSize imageSize)
{
    // An image of size zero or with a negative side gets the default drawing space.
    if (imageSize.isNull() || imageSize.width() < 0 || imageSize.height() < 0)
        return QSizeF(900, 1200);
    // A zero side on an otherwise valid image becomes 1: 0 × 5 gives 1 × 5.
    QSizeF size(std::max(imageSize.width(), 1), std::max(imageSize.height(), 1));
    const double longest = std::max(size.width(), size.height());
    if (longest > maxReferenceSide) {
        // A 4800 × 3000 image gives s = 0.5 and so 2400 × 1500; the max with 1 keeps a thin side
        // from rounding to zero.
        const double s = maxReferenceSide / longest;
        size = QSizeF(std::max(1.0, std::round(size.width() * s)), std::max(1.0, std::round(size.height() * s)));
    }
    return size;
}

double clampedFocus(double focusY)
{
    // NaN or infinity gives the middle; any other value is limited to 0.05 to 0.95.
    if (!std::isfinite(focusY))
        return 0.5;
    return std::min(std::max(focusY, 0.05), 0.95);
}

QMarginsF centeringInsets(QSizeF bounds, QSizeF reference, double zoom)
{
    // Half the unused space on each axis, and zero once the scaled reference is larger than the
    // view. A view 1000 wide showing a reference 900 wide at zoom 1 gets 50 on each side.
    const double horizontal = std::max((bounds.width() - reference.width() * zoom) * 0.5, 0.0);
    const double vertical = std::max((bounds.height() - reference.height() * zoom) * 0.5, 0.0);
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

QPointF clampedOffset(QPointF wanted, QSizeF bounds, QSizeF reference, double zoom, QMarginsF insets)
{
    // The max keeps the upper limit at or above -insets.left, so the clamp never inverts. In the
    // example above, largestX = max(900 − 1000 + 50, −50) = −50, which pins the offset so that the
    // content starts at x = 50.
    const double largestX = std::max(reference.width() * zoom - bounds.width() + insets.right(), -insets.left());
    const double largestY = std::max(reference.height() * zoom - bounds.height() + insets.bottom(), -insets.top());
    return QPointF(std::min(std::max(wanted.x(), -insets.left()), largestX),
                   std::min(std::max(wanted.y(), -insets.top()), largestY));
}

CanvasScroll fitted(const CanvasScroll& current, QSizeF fittedViewport, QSizeF bounds, QSizeF reference,
                    double focusY)
{
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return current;
    CanvasScroll next = current;
    // With an unchanged viewport only the insets are refreshed; the zoom and offset stay as they
    // are.
    if (fittedViewport == bounds) {
        next.insets = centeringInsets(bounds, reference, current.zoom);
        return next;
    }

    QPointF centre;
    bool atMinimum = true;
    double ratio = 1;
    // First fit: the whole reference is shown, centred horizontally and placed vertically at the
    // focus fraction.
    if (fittedViewport.isNull() || fittedViewport.isEmpty()) {
        centre = QPointF(reference.width() * 0.5, clampedFocus(focusY) * reference.height());
    } else {
        const double z = floored(current.zoom);
        // A zoom within 0.001 of the minimum counts as fitted, so a view showing the whole
        // reference still shows it whole after a resize.
        atMinimum = std::abs(z - current.minZoom) < 0.001;
        ratio = z / floored(current.minZoom);
        // The centre of the old viewport, mapped back into reference coordinates.
        centre = QPointF((current.offset.x() + fittedViewport.width() * 0.5) / z,
                         (current.offset.y() + fittedViewport.height() * 0.5) / z);
    }

    // The scale showing the whole reference: a 600 × 800 view of a 900 × 1200 reference gives
    // 0.667.
    const double fit = std::min(bounds.width() / reference.width(), bounds.height() / reference.height());
    next.minZoom = fit;
    next.maxZoom = std::max(6 * fit, 2.0);
    // A view zoomed to twice its old fit gets twice the new fit, capped at maxZoom.
    next.zoom = atMinimum ? fit : std::min(std::max(ratio * fit, fit), next.maxZoom);
    next.insets = centeringInsets(bounds, reference, next.zoom);
    next.offset = clampedOffset(QPointF(centre.x() * next.zoom - bounds.width() * 0.5,
                                        centre.y() * next.zoom - bounds.height() * 0.5),
                                bounds, reference, next.zoom, next.insets);
    return next;
}

CanvasScroll zoomedAbout(const CanvasScroll& current, double zoom, QPointF anchor, QSizeF bounds,
                         QSizeF reference)
{
    CanvasScroll next = current;
    // The anchor's reference point is taken under the old scroll, so it is the one kept under the
    // anchor.
    next.zoom = std::min(std::max(zoom, current.minZoom), current.maxZoom);
    const QPointF held = toReference(anchor, current);
    next.insets = centeringInsets(bounds, reference, next.zoom);
    // By toView, held then lands at held × zoom − offset = anchor, unless the clamp moves it.
    next.offset = clampedOffset(held * next.zoom - anchor, bounds, reference, next.zoom, next.insets);
    return next;
}

CanvasScroll scrolledBy(const CanvasScroll& current, QPointF delta, QSizeF bounds, QSizeF reference)
{
    CanvasScroll next = current;
    // The zoom is unchanged, so the current insets still apply.
    next.offset = clampedOffset(current.offset + delta, bounds, reference, current.zoom, current.insets);
    return next;
}

QPointF toReference(QPointF viewPoint, const CanvasScroll& scroll)
{
    // toView has no floor, so the two are inverses only for a zoom at or above it.
    return (viewPoint + scroll.offset) / floored(scroll.zoom);
}

QPointF toView(QPointF referencePoint, const CanvasScroll& scroll)
{
    return referencePoint * scroll.zoom - scroll.offset;
}

} // namespace ReferenceCanvasGeometry
