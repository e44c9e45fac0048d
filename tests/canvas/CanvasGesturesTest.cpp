/*
 * Tests the pure rules of CanvasGestures: the snap tolerance, the drag start distance, photo drags
 * with snapping and snap-feedback counts, locks and clamping to the free room, pinch scaling and
 * layer drags. A final test checks through EditorModel that each gesture becomes one undo step.
 * Every translation is measured from the point where the drag began, not from the previous step.
 * Most tests feed back a photo whose settings follow each returned step, as the model would, and
 * end the gesture so its state resets.
 */
#include "canvas/CanvasGestures.h"

#include "document/EditorModel.h"
#include "imaging/render/CompositionRenderer.h"
#include "support/EditorFixtures.h"

#include <gtest/gtest.h>

namespace {

// A 3:2 photo on a 1000 x 1000 canvas at scale 0.88: the photo is 868 px
// wide, leaving 0.06 of free room sideways and about 0.2 vertically.
const QSizeF canvas(1000, 1000);
// This is the free sideways offset stated above. Drags that ask for more are expected to stop at
// exactly this value.
constexpr double roomX = 0.06;

// The photo is 3000 x 2000, a 3:2 shape, at the given stored offsets. Every other setting keeps
// its default.
PhotoItem photoAt(double x, double y, FrameStyle style = FrameStyle::simple)
{
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.width = 3000;
    item.height = 2000;
    item.settings.style = style;
    item.settings.x = x;
    item.settings.y = y;
    return item;
}

// Runs one photo drag through `translations` against a photo whose settings
// follow each step, as the model's would; returns the final item.
PhotoItem dragPhoto(CanvasGestures& gestures, PhotoItem item, std::initializer_list<QPointF> translations)
{
    for (const QPointF& t : translations) {
        const CanvasGestures::Step step = gestures.photoDrag(item, canvas, t);
        if (step.settings)
            item.settings = *step.settings;
    }
    // Ending the drag is part of each run, so state such as snapX can be checked after the
    // gesture.
    gestures.endPhotoDrag();
    return item;
}

// An offset snaps to 0 only when its size is strictly below 0.012: 0.011 becomes 0, 0.012 stays
// 0.012, and the same holds for negative values.
TEST(CanvasGestures, SnapToleranceIsStrict)
{
    struct Case {
        double offset;
        double snapped;
    };
    for (const Case& c : {Case{0.011, 0}, Case{-0.011, 0}, Case{0.012, 0.012}, Case{-0.012, -0.012}, Case{0, 0},
                          Case{0.3, 0.3}}) {
        EXPECT_EQ(CanvasGestures::snapped(c.offset), c.snapped) << c.offset;
    }
}

// The test is on the length of the movement, and a length of exactly 2 counts. For example, (1, 1)
// has a length of about 1.41 and does not start a drag, while (1.5, 1.5) has a length of about
// 2.12 and does.
TEST(CanvasGestures, DragBeginsAfterTwoPixels)
{
    EXPECT_FALSE(CanvasGestures::dragBegins(QPointF(1.9, 0)));
    EXPECT_FALSE(CanvasGestures::dragBegins(QPointF(1, 1)));
    EXPECT_TRUE(CanvasGestures::dragBegins(QPointF(0, -2)));
    EXPECT_TRUE(CanvasGestures::dragBegins(QPointF(1.5, 1.5)));
}

TEST(CanvasGestures, PhotoDragFromOffCentreSnapsAndPlaysOncePerArrival)
{
    CanvasGestures gestures;
    const PhotoItem start = photoAt(0.05, 0.1);

    // -39 px on a 1000 px canvas is -0.039, so 0.05 becomes 0.011. That is inside the tolerance,
    // so the stored x is 0 and the feedback count rises to 1.
    CanvasGestures::Step first = gestures.photoDrag(start, canvas, QPointF(-39, 0)); // requested x 0.011
    // Only the first step of a gesture carries checkpoint. Later steps of the same drag return
    // false.
    EXPECT_TRUE(first.checkpoint);
    ASSERT_TRUE(first.settings);
    EXPECT_EQ(first.settings->x, 0);
    EXPECT_DOUBLE_EQ(first.settings->y, 0.1);
    EXPECT_EQ(gestures.snapFeedback(), 1);
    EXPECT_TRUE(gestures.snapX());
    EXPECT_TRUE(gestures.dragging());

    PhotoItem item = start;
    item.settings = *first.settings;
    // -45 px gives 0.005, still inside the zone. Staying on the line adds no feedback.
    const CanvasGestures::Step still = gestures.photoDrag(item, canvas, QPointF(-45, 0)); // still in the zone
    EXPECT_FALSE(still.checkpoint);
    EXPECT_EQ(gestures.snapFeedback(), 1);

    // -20 px gives 0.03, off the line. Then -50 px gives 0.0, which is a new arrival and raises
    // the count to 2.
    gestures.photoDrag(item, canvas, QPointF(-20, 0)); // off the line
    EXPECT_FALSE(gestures.snapX());
    gestures.photoDrag(item, canvas, QPointF(-50, 0)); // back on it
    EXPECT_EQ(gestures.snapFeedback(), 2);

    gestures.endPhotoDrag();
    EXPECT_FALSE(gestures.dragging());
    EXPECT_TRUE(gestures.snapX()); // kept after the drag
}

// Starting from 0, 12 px asks for exactly 0.012. The strict tolerance keeps that value and gives
// no feedback.
TEST(CanvasGestures, RequestedOffsetAtTheToleranceIsNotSnapped)
{
    CanvasGestures gestures;
    const PhotoItem item = dragPhoto(gestures, photoAt(0, 0), {QPointF(12, 0)});
    EXPECT_EQ(item.settings.x, 0.012);
    EXPECT_EQ(gestures.snapFeedback(), 0);
}

// A drag that starts on both centre lines gives no feedback while it stays there: (3, 4) and (8,
// -6) ask for 0.003 and 0.008, which snap back to 0.
TEST(CanvasGestures, DragStartingCentredPlaysNothingUntilItLeavesAndReturns)
{
    CanvasGestures gestures;
    PhotoItem item = photoAt(0, 0);
    const auto step = [&](QPointF t) { item.settings = *gestures.photoDrag(item, canvas, t).settings; };
    step(QPointF(3, 4));
    step(QPointF(8, -6));
    EXPECT_EQ(gestures.snapFeedback(), 0);
    // 40 px asks for x 0.04, leaving the vertical line while y stays 0. The next step, 5 px, asks
    // for 0.005 and returns, which counts once.
    step(QPointF(40, 0)); // off the vertical line, still on the horizontal one
    EXPECT_EQ(gestures.snapFeedback(), 0);
    step(QPointF(5, 0));
    EXPECT_EQ(gestures.snapFeedback(), 1);
}

TEST(CanvasGestures, BothAxesSnappingAtOneStepPlayOnce)
{
    CanvasGestures gestures;
    // (-45, -95) from (0.05, 0.1) asks for 0.005 on both axes. Both snap in the same step, but the
    // feedback counts only once.
    const PhotoItem item = dragPhoto(gestures, photoAt(0.05, 0.1), {QPointF(-45, -95)});
    EXPECT_EQ(item.settings.x, 0);
    EXPECT_EQ(item.settings.y, 0);
    EXPECT_EQ(gestures.snapFeedback(), 1);
}

TEST(CanvasGestures, PhotoDragStoresWhatIsDrawnAndKeepsWhatItCannotMove)
{
    struct Case {
        const char* name;
        PhotoItem item;
        QPointF translation;
        double x, y; // stored after the drag
    };
    PhotoItem lockedX = photoAt(0.04, 0.1);
    lockedX.settings.lockX = true;
    PhotoItem lockedY = photoAt(0.04, 0.1);
    lockedY.settings.lockY = true;
    // Each run first moves (0, 3) so the drag has begun. The real translation then replaces it,
    // since translations are measured from the drag's start. Example: 0.02 + 10/1000 = 0.03 and
    // 0.1 + 50/1000 = 0.15.
    const Case cases[] = {
        {"free", photoAt(0.02, 0.1), QPointF(10, 50), 0.03, 0.15},
        {"lockX keeps x, y follows", lockedX, QPointF(30, 50), 0.04, 0.15},
        {"lockY keeps y, x follows", lockedY, QPointF(-10, 50), 0.03, 0.1},
        {"beyond the room stops at its edge", photoAt(0, 0), QPointF(500, 0), roomX, 0},
        // A stored offset past the room is drawn at its edge: the drag moves
        // from there at once.
        {"starts from the drawn offset", photoAt(0.5, 0), QPointF(-10, 0), roomX - 0.01, 0},
        // The band never moves; its vertical offset picks the slice shown.
        {"cinema", photoAt(0.03, 0.2, FrameStyle::cinema), QPointF(40, 60), 0, 0.2},
    };
    for (const Case& c : cases) {
        CanvasGestures gestures;
        // A fresh CanvasGestures per case keeps snap state and feedback counts from leaking
        // between cases.
        const PhotoItem after = dragPhoto(gestures, c.item, {QPointF(0, 3), c.translation});
        EXPECT_NEAR(after.settings.x, c.x, 1e-12) << c.name;
        EXPECT_NEAR(after.settings.y, c.y, 1e-12) << c.name;
    }
}

TEST(CanvasGestures, CinemaDragNeverMovesTheBandAndPlaysNothing)
{
    CanvasGestures gestures;
    const PhotoItem before = photoAt(0, 0.2, FrameStyle::cinema);
    const PhotoItem after = dragPhoto(gestures, before, {QPointF(40, 60), QPointF(-80, 10)});
    // Whatever the drag asks for, a cinema photo's drawn rectangle is the same before and after.
    EXPECT_EQ(CompositionRenderer::photoRect(after, after.settings, canvas),
              CompositionRenderer::photoRect(before, before.settings, canvas));
    EXPECT_EQ(gestures.snapFeedback(), 0);
}

TEST(CanvasGestures, FilmStripReturnsToItsPlaceWhenTheDragComesBack)
{
    CanvasGestures gestures;
    const PhotoItem before = photoAt(0.03, 0.05, FrameStyle::film);
    // The second translation, (0, 0), takes the drag back to where it began. The drawn position
    // must then match the one from before, within rounding.
    const PhotoItem after = dragPhoto(gestures, before, {QPointF(30, -20), QPointF(0, 0)});
    const QRectF a = CompositionRenderer::photoRect(before, before.settings, canvas);
    const QRectF b = CompositionRenderer::photoRect(after, after.settings, canvas);
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
}

// A strip that fills the canvas's width cannot move sideways: it sits on the
// vertical centre line, whatever rounding its gate arithmetic carries.
TEST(CanvasGestures, FilmStripFillingTheWidthStaysExactlyCentred)
{
    // At scale 1 each film format fills the canvas's width. Drags of 40 and 80 px must leave x
    // exactly 0 and snapX on.
    for (FilmFormat format : {FilmFormat::mm35, FilmFormat::medium645, FilmFormat::medium67, FilmFormat::medium69}) {
        CanvasGestures gestures;
        PhotoItem item = photoAt(0, 0, FrameStyle::film);
        item.settings.scale = 1;
        FilmOptions options;
        options.format = format;
        item.settings.film = options;
        const PhotoItem after = dragPhoto(gestures, item, {QPointF(40, 0), QPointF(80, 0)});
        EXPECT_EQ(after.settings.x, 0) << rawValue(format).toStdString();
        EXPECT_TRUE(gestures.snapX()) << rawValue(format).toStdString();
    }
}

// The stored scale is start times magnification, kept between 0.1 and 1. For example, 0.8 × 2 =
// 1.6 becomes 1.0, 0.8 × 0.1 = 0.08 becomes 0.1, and 0.5 × 1.5 = 0.75 is kept. Magnifications of
// 1.005 and 0.995 are still under the start delta and return no step, while 1.01 starts a pinch at
// 0.808.
TEST(CanvasGestures, PinchScalesTheStartAndStaysInRange)
{
    struct Case {
        double start;
        double magnification;
        std::optional<double> scale; // none: not a pinch yet
    };
    for (const Case& c : {Case{0.8, 2, 1.0}, Case{0.8, 0.1, 0.1}, Case{0.5, 1.5, 0.75}, Case{0.8, 1.005, {}},
                          Case{0.8, 0.995, {}}, Case{0.8, 1.01, 0.808}}) {
        CanvasGestures gestures;
        FrameSettings settings;
        settings.scale = c.start;
        const CanvasGestures::Step step = gestures.pinch(settings, c.magnification);
        EXPECT_EQ(step.checkpoint, c.scale.has_value()) << c.magnification;
        ASSERT_EQ(step.settings.has_value(), c.scale.has_value()) << c.magnification;
        if (c.scale) {
            EXPECT_NEAR(step.settings->scale, *c.scale, 1e-12) << c.magnification;
        }
    }
}

// The first pinch gives 0.5 × 1.2 = 0.6. The second multiplies the starting 0.5, not 0.6, giving
// 0.7. A pinch never sets dragging.
TEST(CanvasGestures, PinchMultipliesTheScaleItStartedFrom)
{
    CanvasGestures gestures;
    FrameSettings settings;
    settings.scale = 0.5;
    settings = *gestures.pinch(settings, 1.2).settings;
    const CanvasGestures::Step second = gestures.pinch(settings, 1.4);
    EXPECT_FALSE(second.checkpoint);
    EXPECT_NEAR(second.settings->scale, 0.7, 1e-12);
    EXPECT_FALSE(gestures.dragging());
    gestures.endPinch();
    EXPECT_FALSE(gestures.pinching());
}

TEST(CanvasGestures, LayerDragSnapsAndStaysOnTheCanvas)
{
    struct Case {
        double start;
        double requested;
        double stored;
    };
    for (const Case& c : {Case{0.4, 0.505, 0.5}, Case{0.4, 1.2, 0.98}, Case{0.4, -0.3, 0.02},
                          Case{0.4, 0.3, 0.3}, Case{0.6, 0.512, 0.512}}) {
        CanvasGestures gestures;
        FrameSettings settings;
        TextLayer& layer = settings.layers[LayerIndex::title];
        layer.x = c.start;
        layer.y = c.start;
        const double move = (c.requested - c.start) * 1000;
        const CanvasGestures::Step step =
            gestures.layerDrag(settings, LayerIndex::title, layer, canvas, QPointF(move, move));
        ASSERT_TRUE(step.settings);
        EXPECT_TRUE(step.checkpoint);
        EXPECT_NEAR(step.settings->layers[LayerIndex::title].x, c.stored, 1e-12) << c.requested;
        EXPECT_NEAR(step.settings->layers[LayerIndex::title].y, c.stored, 1e-12) << c.requested;
    }
}

// Even at 90° rotation, 100 px to the right adds 0.1 to x and leaves y alone, because movement
// follows the canvas axes, not the turned text.
TEST(CanvasGestures, RotatedLayerMovesAlongTheCanvasAxes)
{
    CanvasGestures gestures;
    FrameSettings settings;
    TextLayer& layer = settings.layers[LayerIndex::caption];
    layer.rotation = 90;
    layer.x = 0.3;
    layer.y = 0.3;
    const CanvasGestures::Step step = gestures.layerDrag(settings, LayerIndex::caption, layer, canvas, QPointF(100, 0));
    EXPECT_NEAR(step.settings->layers[LayerIndex::caption].x, 0.4, 1e-12);
    EXPECT_NEAR(step.settings->layers[LayerIndex::caption].y, 0.3, 1e-12);
}

TEST(CanvasGestures, LayerDragStartingCentredPlaysNothingAndAVanishedLayerIsLeftAlone)
{
    CanvasGestures gestures;
    FrameSettings settings;
    TextLayer& layer = settings.layers[LayerIndex::title];
    // The layer starts on both centre lines, so a small drag around it gives no feedback.
    layer.y = 0.5; // x is 0.5 by default
    gestures.layerDrag(settings, LayerIndex::title, layer, canvas, QPointF(4, 3));
    EXPECT_EQ(gestures.snapFeedback(), 0);
    gestures.endLayerDrag();

    CanvasGestures other;
    // Index 12 names no layer, so the step carries neither settings nor a checkpoint.
    const CanvasGestures::Step gone = other.layerDrag(settings, 12, layer, canvas, QPointF(40, 0));
    EXPECT_FALSE(gone.checkpoint);
    EXPECT_FALSE(gone.settings);
}

// Through the model: however many steps, one gesture is one undo step, and
// undoing it restores the settings from before the gesture.
TEST(CanvasGestures, EachGestureIsOneUndoStep)
{
    // The model uses a fake preview source. The title layer is made visible so the layer drag
    // below has something to move.
    auto previews = std::make_shared<FakePreviewSource>();
    EditorModel model(false, testOptions(previews));
    PhotoItem photo = makePhoto(QStringLiteral("A"));
    photo.settings.layers[LayerIndex::title].visible = true;
    model.append({photo});
    const FrameSettings before = model.current()->settings;
    CanvasGestures gestures;

    // The first translation, (3, 3), is about 4.24 px long, so the drag begins on the first step.
    for (double t : {3.0, 10.0, 20.0, 30.0})
        applyStep(model, gestures.photoDrag(*model.current(), canvas, QPointF(t, t)));
    gestures.endPhotoDrag();
    EXPECT_EQ(model.undoStack().size(), 1);

    // 1.002 is under the pinch start delta. The gesture begins at 1.1, and the later steps join
    // that same undo step.
    for (double m : {1.002, 1.1, 1.2, 0.9})
        applyStep(model, gestures.pinch(model.current()->settings, m));
    gestures.endPinch();
    EXPECT_EQ(model.undoStack().size(), 2);

    for (double t : {3.0, -40.0, -80.0}) {
        // The settings and the layer are read from the model on every step, so each step starts
        // from what the previous one stored.
        const FrameSettings s = model.current()->settings;
        applyStep(model, gestures.layerDrag(s, LayerIndex::title, s.layers[LayerIndex::title], canvas, QPointF(t, 0)));
    }
    gestures.endLayerDrag();
    EXPECT_EQ(model.undoStack().size(), 3);

    // One undo for each of the three gestures brings back the settings from before all of them.
    model.undo();
    model.undo();
    model.undo();
    EXPECT_EQ(model.current()->settings, before);
}

} // namespace
