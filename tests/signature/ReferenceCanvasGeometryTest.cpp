/*
 * Tests the pure functions that place a reference image in a scrollable, zoomable canvas:
 * drawing-space size, focus clamping, first fit, refitting on resize, zooming about an anchor and
 * clamped scrolling. Each step takes and returns a CanvasScroll value, so the tests chain steps
 * and compare results by mapping view points back to reference points with toReference.
 */
#include "signature/ReferenceCanvasGeometry.h"
#include "support/TestSupport.h"

using namespace ReferenceCanvasGeometry;

namespace {

// A default CanvasScroll with an empty previous size stands for the first layout, when there is no
// earlier view to preserve.
CanvasScroll firstFit(QSizeF bounds, QSizeF reference, double focus = 0.9)
{
    return fitted(CanvasScroll{}, QSizeF(), bounds, reference, focus);
}

} // namespace

TEST(ReferenceCanvasGeometry, DrawingSpaceFromTheReferenceImage)
{
    struct Case {
        QSize image;
        QSizeF expected;
    } cases[] = {
        {QSize(), {900, 1200}},          // no reference: a portrait 3:4 space
        {QSize(1200, 1600), {1200, 1600}},
        {QSize(4800, 3200), {2400, 1600}}, // larger than the cap: scaled down
        {QSize(3000, 7), {2400, 6}},
        {QSize(1, 1), {1, 1}},
        {QSize(0, 300), {1, 300}},
    };
    // Per these cases, 4800 × 3200 scales by 0.5 to 2400 × 1600, and 3000 × 7 scales by 0.8 to
    // 2400 × 5.6, which becomes 6. A zero side becomes 1.
    for (const Case& c : cases)
        EXPECT_EQ(referenceSize(c.image), c.expected) << c.image.width() << "x" << c.image.height();
    // Focus is held between 0.05 and 0.95.
    EXPECT_DOUBLE_EQ(clampedFocus(0), 0.05);
    EXPECT_DOUBLE_EQ(clampedFocus(1.3), 0.95);
    EXPECT_DOUBLE_EQ(clampedFocus(0.4), 0.4);
}

TEST(ReferenceCanvasGeometry, FirstFitShowsTheWholeReferenceCentred)
{
    struct Case {
        QSizeF bounds, reference;
        double zoom, maxZoom;
        QMarginsF insets;
    } cases[] = {
        {{600, 400}, {1200, 1600}, 0.25, 2, QMarginsF(150, 0, 150, 0)},
        {{1000, 1000}, {1000, 1000}, 1, 6, QMarginsF(0, 0, 0, 0)},
        {{500, 400}, {1, 1}, 400, 2400, QMarginsF(50, 0, 50, 0)},
        {{800, 600}, {2400, 1600}, 1.0 / 3, 2, QMarginsF(0, 33.333333, 0, 33.333333)},
    };
    // For 600 × 400 bounds and a 1200 × 1600 reference, the zoom is min(600/1200, 400/1600) =
    // 0.25. That draws the reference at 300 × 400 and leaves (600 − 300)/2 = 150 on each side. The
    // last case gives 800/2400 = 1/3, a drawn height of 533.33 and 33.33 above and below.
    for (const Case& c : cases) {
        // The focus values include both out-of-range ends, and the first fit must not depend on
        // any of them.
        for (double focus : {0.0, 0.5, 1.3}) {
            const CanvasScroll s = firstFit(c.bounds, c.reference, focus);
            EXPECT_NEAR(s.zoom, c.zoom, 1e-9);
            EXPECT_NEAR(s.minZoom, c.zoom, 1e-9);
            EXPECT_NEAR(s.maxZoom, c.maxZoom, 1e-9);
            EXPECT_NEAR(s.insets.left(), c.insets.left(), 1e-4);
            EXPECT_NEAR(s.insets.top(), c.insets.top(), 1e-4);
            // Fitted, the clamped offset always shows the whole reference.
            EXPECT_NEAR(s.offset.x(), -c.insets.left(), 1e-4);
            EXPECT_NEAR(s.offset.y(), -c.insets.top(), 1e-4);
        }
    }
}

TEST(ReferenceCanvasGeometry, ResizeKeepsRelativeZoomAndTheViewedCentre)
{
    const QSizeF reference(1200, 1600);
    const QSizeF small(600, 400), large(1200, 800);
    const CanvasScroll fit = firstFit(small, reference);

    // At the fitted zoom a resize fits again.
    const CanvasScroll refit = fitted(fit, small, large, reference, 0.9);
    // The new bounds fit at min(1200/1200, 800/1600) = 0.5, twice the old 0.25.
    EXPECT_DOUBLE_EQ(refit.zoom, 0.5);

    // Zoomed to 3 × fit: 3 × the new fit, and the middle stays in the middle.
    const CanvasScroll zoomed = zoomedAbout(fit, 0.75, QPointF(300, 200), small, reference);
    // This is the reference point under the old view centre (300,200); after the resize, the new
    // centre (600,400) must show the same point.
    const QPointF middle = toReference(QPointF(300, 200), zoomed);
    const CanvasScroll resized = fitted(zoomed, small, large, reference, 0.9);
    // 0.75 is three times the old fit of 0.25, so the result is three times the new fit of 0.5.
    EXPECT_DOUBLE_EQ(resized.zoom, 1.5);
    EXPECT_NEAR(toReference(QPointF(600, 400), resized).x(), middle.x(), 1e-6);
    EXPECT_NEAR(toReference(QPointF(600, 400), resized).y(), middle.y(), 1e-6);

    // Beyond the new maximum the maximum applies.
    CanvasScroll deep = zoomedAbout(fit, 2, QPointF(300, 200), small, reference); // 8 × fit
    // Shrinking to 300 × 200 halves the fit zoom to 0.125.
    const CanvasScroll capped = fitted(deep, small, QSizeF(300, 200), reference, 0.9);
    EXPECT_DOUBLE_EQ(capped.maxZoom, 2);
    EXPECT_DOUBLE_EQ(capped.zoom, 1); // 8 × 0.125

    // An unchanged size only re-centres.
    EXPECT_EQ(fitted(zoomed, small, small, reference, 0.9).offset, zoomed.offset);
}

TEST(ReferenceCanvasGeometry, ZoomAboutKeepsThePointUnderTheCursorAndStaysInRange)
{
    const QSizeF reference(1200, 1600);
    const QSizeF bounds(600, 400);
    const CanvasScroll fit = firstFit(bounds, reference);
    const QPointF anchor(350, 120);
    const QPointF under = toReference(anchor, fit);
    const CanvasScroll zoomed = zoomedAbout(fit, 1.0, anchor, bounds, reference);
    EXPECT_NEAR(toReference(anchor, zoomed).x(), under.x(), 1e-9);
    EXPECT_NEAR(toReference(anchor, zoomed).y(), under.y(), 1e-9);
    // Requests past either end are clamped to the range, here 0.25 to 2 as the first-fit case for
    // these sizes gives.
    EXPECT_DOUBLE_EQ(zoomedAbout(fit, 50, anchor, bounds, reference).zoom, 2);
    EXPECT_DOUBLE_EQ(zoomedAbout(fit, 0.01, anchor, bounds, reference).zoom, 0.25);

    // Scrolling stops at the content's edges.
    const CanvasScroll far = scrolledBy(zoomed, QPointF(1e6, 1e6), bounds, reference);
    // At zoom 1, the 1200 × 1600 reference shown in a 600 × 400 view allows offsets of at most 600
    // and 1200.
    EXPECT_DOUBLE_EQ(far.offset.x(), 1200 - 600);
    EXPECT_DOUBLE_EQ(far.offset.y(), 1600 - 400);
}
