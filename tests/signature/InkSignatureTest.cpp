/*
 * Checks InkSignature's comparison and placement, using a helper that builds a signature with one
 * two-point stroke. looksLike is tried in both directions over a table of pairs, so any asymmetry
 * fails. placed is checked against coordinates worked out by hand for a half-size target.
 */
#include "signature/InkSignature.h"

#include <gtest/gtest.h>

namespace {

// Builds a signature with the given finish and ink. With withStroke set, it holds one default
// stroke from (10,10) at force 1 to (90,40) at force 0.5; otherwise it has no strokes at all.
InkSignature made(HandwritingFinish finish, QColor ink, bool withStroke = true)
{
    InkSignature signature;
    signature.finish = finish;
    signature.ink = ink;
    if (withStroke) {
        InkStroke stroke;
        stroke.points = {{{10, 10}, 1}, {{90, 40}, 0.5}};
        signature.drawing.strokes = {stroke};
    }
    return signature;
}

} // namespace

TEST(InkSignature, LooksLikeWhenItRendersTheSamePicture)
{
    using F = HandwritingFinish;
    // Turning the only stroke into an eraser leaves a drawing with no visible ink, so the finish
    // is expected to stop mattering.
    InkSignature erased = made(F::color, Qt::black);
    erased.drawing.strokes.first().erases = true;
    // Moving the first point by one unit in x is the smallest change to the drawing itself.
    InkSignature moved = made(F::glitter, Qt::red);
    moved.drawing.strokes.first().points.first().position = {11, 10};
    // Each case says whether two signatures should look alike. By these expectations, ink counts
    // only under glitter, and finish counts only when there is visible ink.
    struct Case {
        const char* what;
        InkSignature a, b;
        bool same;
    } cases[] = {
        {"the same", made(F::glitter, Qt::red), made(F::glitter, Qt::red), true},
        {"another finish", made(F::glitter, Qt::red), made(F::rainbow, Qt::red), false},
        {"another glitter ink", made(F::glitter, Qt::red), made(F::glitter, Qt::blue), false},
        {"another ink, plain colour", made(F::color, Qt::red), made(F::color, Qt::blue), true},
        {"another ink, rainbow", made(F::rainbow, Qt::red), made(F::rainbow, Qt::blue), true},
        {"a moved point", made(F::glitter, Qt::red), moved, false},
        {"no strokes, another finish", made(F::color, Qt::red, false), made(F::glitter, Qt::blue, false),
         true},
        {"only an eraser, another finish", erased,
         [&] {
             InkSignature e = erased;
             e.finish = F::glitter;
             return e;
         }(),
         true},
    };
    // Both orders are checked, so looksLike must agree with itself for every pair.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.looksLike(c.b), c.same) << c.what;
        EXPECT_EQ(c.b.looksLike(c.a), c.same) << c.what;
    }
}

TEST(InkSignature, PlacedMovesAndScalesTheStrokesOntoTheTarget)
{
    InkSignature signature = made(HandwritingFinish::glitter, Qt::red);
    signature.drawing.strokes.first().width = 10;
    signature.drawing.base = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    // A 1000 × 500 drawing placed at half size, 100 px in and 50 px down.
    const InkSignature placed = signature.placed(QSizeF(1000, 500), QRectF(100, 50, 500, 250));
    const InkStroke& stroke = placed.drawing.strokes.first();
    // The 1000 × 500 space maps onto the 500 × 250 rect at scale 0.5 with offset (100,50). So
    // (10,10) goes to (105,55), (90,40) goes to (145,70) and width 10 becomes 5, while force stays
    // as it was.
    EXPECT_EQ(stroke.points[0].position, QPointF(105, 55));
    EXPECT_EQ(stroke.points[1].position, QPointF(145, 70));
    EXPECT_DOUBLE_EQ(stroke.points[1].force, 0.5);
    EXPECT_DOUBLE_EQ(stroke.width, 5);
    // The earlier bitmap is dropped rather than carried into the placed drawing.
    EXPECT_TRUE(placed.drawing.base.isNull());
    EXPECT_EQ(placed.finish, HandwritingFinish::glitter);
}
