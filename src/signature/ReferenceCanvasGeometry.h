#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QSize>
#include <QSizeF>

// How the signing canvas shows the reference image: its zoom, its range, the
// scroll offset and the insets that centre content smaller than the view.
// Offsets follow the scroll-view convention: a reference point p appears at
// p × zoom − offset in view coordinates.
struct CanvasScroll {
    double zoom = 1;
    double minZoom = 1;
    double maxZoom = 1;
    QPointF offset;
    QMarginsF insets;
    bool operator==(const CanvasScroll&) const = default;
};

// Pure maths of the signing canvas, kept apart from the widget so every rule
// can be checked without one.
namespace ReferenceCanvasGeometry {

// The longest side of a reference: the size the export decodes a signature
// at, so drawing at more detail would be lost and cost memory.
constexpr double maxReferenceSide = 2400;

// The drawing space for a reference image of `imageSize`: 900 × 1200 without
// one, larger images scaled down to the cap, each side at least 1.
QSizeF referenceSize(QSize imageSize);
double clampedFocus(double focusY);

QMarginsF centeringInsets(QSizeF bounds, QSizeF reference, double zoom);
// `wanted` limited to the scrollable range at `zoom` with `insets`.
QPointF clampedOffset(QPointF wanted, QSizeF bounds, QSizeF reference, double zoom, QMarginsF insets);

// A layout pass for a view of `bounds` last fitted to `fittedViewport`
// ((0, 0) before the first): the first fit shows the whole reference; later
// fits keep the zoom relative to the fitted scale and the viewed centre.
CanvasScroll fitted(const CanvasScroll& current, QSizeF fittedViewport, QSizeF bounds, QSizeF reference,
                    double focusY);

// Zoom to `zoom` (limited to the range) keeping the reference point under
// `anchor` (view coordinates) where it is.
CanvasScroll zoomedAbout(const CanvasScroll& current, double zoom, QPointF anchor, QSizeF bounds,
                         QSizeF reference);
// Scroll by `delta` view pixels, within the range.
CanvasScroll scrolledBy(const CanvasScroll& current, QPointF delta, QSizeF bounds, QSizeF reference);

QPointF toReference(QPointF viewPoint, const CanvasScroll& scroll);
QPointF toView(QPointF referencePoint, const CanvasScroll& scroll);

} // namespace ReferenceCanvasGeometry
