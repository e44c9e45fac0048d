#include "signature/InkDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

InkDrawing single(const InkStroke& stroke)
{
    InkDrawing drawing;
    drawing.strokes = {stroke};
    return drawing;
}

// How many pixels of ink column `x` holds, partly covered ones in part.
double thickness(const QImage& image, int x)
{
    double rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += qAlpha(image.pixel(x, y)) / 255.0;
    return rows;
}

} // namespace

TEST(InkDrawing, EveryPenDrawsACurveThroughItsPointsNotCorners)
{
    // Twelve samples of a circle, as a quick mouse leaves them: the ink lies
    // on the arc between them, not on the chords (6.8 px inside the arc).
    const QPointF centre(300, 300);
    const double radius = 200;
    for (InkPen pen : {InkPen::fountain, InkPen::monoline, InkPen::pencil, InkPen::marker}) {
        InkStroke stroke;
        stroke.pen = pen;
        stroke.width = 4;
        for (int i = 0; i <= 12; ++i) {
            const double angle = i * M_PI / 6;
            stroke.points.append({centre + QPointF(std::cos(angle), std::sin(angle)) * radius, 1});
        }
        const QImage image = single(stroke).image(QSizeF(600, 600), 1);
        for (int i = 2; i < 10; ++i) {
            const double middle = (i + 0.5) * M_PI / 6;
            const QPointF onArc = centre + QPointF(std::cos(middle), std::sin(middle)) * radius;
            const QPointF onChord = (stroke.points[i].position + stroke.points[i + 1].position) / 2;
            EXPECT_GT(qAlpha(image.pixel(onArc.toPoint())), 60) << int(pen) << " piece " << i;
            EXPECT_EQ(qAlpha(image.pixel(onChord.toPoint())), 0) << int(pen) << " piece " << i;
        }
    }
}

TEST(InkDrawing, FountainWidthFlowsWithoutSteps)
{
    // Pressure rising point by point along a straight line: the line widens
    // smoothly, never by a step where one sampled piece meets the next.
    InkStroke stroke;
    stroke.width = 20;
    for (int i = 0; i <= 8; ++i)
        stroke.points.append({QPointF(20 + i * 45, 100), i / 8.0});
    const QImage image = single(stroke).image(QSizeF(400, 200), 1);
    double widest = 0, steepest = 0;
    for (int x = 40; x < 370; ++x) {
        widest = std::max(widest, thickness(image, x));
        steepest = std::max(steepest, std::abs(thickness(image, x + 1) - thickness(image, x)));
    }
    EXPECT_GT(widest, 20);
    // The width grows by about 0.05 px per column on average; a step where
    // two sampled pieces meet would be nearly a whole pixel.
    EXPECT_LT(steepest, 0.3);
}
