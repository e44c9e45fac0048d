#include "core/FrameGeometry.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

void expectSize(QSizeF expected, QSizeF actual)
{
    EXPECT_DOUBLE_EQ(expected.width(), actual.width());
    EXPECT_DOUBLE_EQ(expected.height(), actual.height());
}

void expectRect(QRectF expected, QRectF actual, double tolerance = 1e-9)
{
    EXPECT_NEAR(expected.x(), actual.x(), tolerance);
    EXPECT_NEAR(expected.y(), actual.y(), tolerance);
    EXPECT_NEAR(expected.width(), actual.width(), tolerance);
    EXPECT_NEAR(expected.height(), actual.height(), tolerance);
}

} // namespace

TEST(FrameGeometry, CanvasFromRatioAndLongEdge)
{
    struct Case {
        double ratio;
        double longEdge;
        bool original;
        QSizeF expected;
    };
    const Case cases[] = {
        {0.75, 1080, false, {810, 1080}},
        {16.0 / 9.0, 1080, false, {1080, 608}}, // 607.5 rounds away from zero
        {1, 2000, false, {2000, 2000}},         // square takes the landscape branch
        {0.1, 1000, false, {200, 1000}},        // below 0.2 counts as 0.2
        {7, 1000, false, {1000, 200}},          // above 5 counts as 5
        {5, 1000, false, {1000, 200}},
        {notANumber, 900, false, {900, 900}},
        {inf, 900, false, {900, 900}},
        {-inf, 900, false, {900, 900}},
        {0.5, inf, false, {360, 720}},
        {0.5, notANumber, false, {360, 720}},
        {2, 0, false, {1, 1}}, // 0.5 rounds up
        {2, -40, false, {1, 1}},
        {2, 1000.5, false, {1000.5, 500}}, // the long edge stays fractional
        {0.3, 1001, false, {300, 1001}},   // 300.3 rounds down
        // The photo's own ratio is kept however wide or tall, as the editing
        // canvas shows it.
        {4608.0 / 600, 4096, true, {4096, 533}},
        {600.0 / 4608, 4096, true, {533, 4096}},
        {0.1, 1000, true, {100, 1000}},
        {2400.0 / 356, 4096, true, {4096, 608}}, // a nine-photo row collage
        {0.75, 1080, true, {810, 1080}},         // within the bounds nothing changes
        {16.0 / 9.0, 1080, true, {1080, 608}},
        {20000, 4096, true, {4096, 1}}, // the shorter side keeps a pixel
        {1.0 / 20000, 4096, true, {1, 4096}},
        {0, 900, true, {900, 900}}, // a ratio that is no positive number counts as square
        {-3, 900, true, {900, 900}},
        {notANumber, 900, true, {900, 900}},
        {inf, 900, true, {900, 900}},
        {8, notANumber, true, {720, 90}},
        {2, 0, true, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " longEdge " << c.longEdge << " original "
                                        << c.original);
        expectSize(c.expected, FrameGeometry::canvas(c.ratio, c.longEdge, c.original));
    }
}

TEST(FrameGeometry, FreeCanvasFixedByTheShorterSide)
{
    struct Case {
        double ratio;
        QSizeF source;
        bool original;
        QSizeF expected;
    };
    const Case cases[] = {
        {0.8, {4000, 3000}, false, {1080, 1350}},
        {10, {4000, 3000}, false, {5400, 1080}}, // clamped to 5
        {0, {4000, 3000}, false, {1080, 1080}},
        {-2, {4000, 3000}, false, {1080, 1080}},
        {notANumber, {4000, 3000}, false, {1080, 1080}},
        {4.0 / 3.0, {4000, 3000}, true, {1440, 1080}},
        {0.75, {600, 800}, true, {600, 800}},
        {10, {600, 800}, true, {6000, 600}}, // not clamped with the photo's own side
        {1, {0, 0}, true, {1, 1}},
        {2, {notANumber, 500}, true, {2, 1}},
        {notANumber, {300, 500}, true, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " original " << c.original);
        expectSize(c.expected, FrameGeometry::freeCanvas(c.ratio, c.source, c.original));
    }
}

TEST(FrameGeometry, PhotoRectFitsTheScaledCanvasLessTheBorder)
{
    struct Case {
        const char* what;
        QSizeF source;
        QSizeF canvas;
        double scale, x, y;
        bool lockX, lockY;
        double border;
        QRectF expected;
    };
    // 1000 x 1000 canvas, 2000 x 1000 source: at scale 1 and no border the
    // photo is 1000 x 500, centred at y 250.
    const Case cases[] = {
        {"centred", {2000, 1000}, {1000, 1000}, 1, 0, 0, false, false, 0, {0, 250, 1000, 500}},
        {"border within the cap", {2000, 1000}, {1000, 1000}, 1, 0, 0, false, false, 20, {20, 260, 960, 480}},
        {"border capped at 4 %", {2000, 1000}, {1000, 1000}, 1, 0, 0, false, false, 100, {40, 270, 920, 460}},
        {"negative border", {2000, 1000}, {1000, 1000}, 1, 0, 0, false, false, -30, {0, 250, 1000, 500}},
        {"NaN border", {2000, 1000}, {1000, 1000}, 1, 0, 0, false, false, notANumber, {0, 250, 1000, 500}},
        {"scale below 0.1", {2000, 1000}, {1000, 1000}, 0.05, 0, 0, false, false, 0, {450, 475, 100, 50}},
        {"NaN scale", {2000, 1000}, {1000, 1000}, notANumber, 0, 0, false, false, 0, {450, 475, 100, 50}},
        {"scale above 1", {2000, 1000}, {1000, 1000}, 3, 0, 0, false, false, 0, {0, 250, 1000, 500}},
        // 500 x 250 photo, 10 px border: the right edge stops at 1000 - 10.
        {"x pushed to the border", {2000, 1000}, {1000, 1000}, 0.52, 1, 0, false, false, 10, {490, 375, 500, 250}},
        {"x locked", {2000, 1000}, {1000, 1000}, 0.52, 1, 0, true, false, 10, {250, 375, 500, 250}},
        {"y within travel", {2000, 1000}, {1000, 1000}, 0.52, 0, -0.1, false, false, 10, {250, 275, 500, 250}},
        {"y pushed to the top", {2000, 1000}, {1000, 1000}, 0.52, 0, -1, false, false, 10, {250, 10, 500, 250}},
        {"y locked", {2000, 1000}, {1000, 1000}, 0.52, 0, -1, false, true, 10, {250, 375, 500, 250}},
        {"no travel when the photo fills the width", {2000, 1000}, {1000, 1000}, 1, 0.3, 0, false, false, 0,
         {0, 250, 1000, 500}},
        // A canvas of the photo's own ratio, rounded to whole pixels, is filled
        // edge to edge; one more than half a pixel off is not.
        {"7.7 : 1 on its 4096 x 533 canvas", {4608, 600}, {4096, 533}, 1, 0, 0, false, false, 0, {0, 0, 4096, 533}},
        {"1 : 7.7 on its 533 x 4096 canvas", {600, 4608}, {533, 4096}, 1, 0, 0, false, false, 0, {0, 0, 533, 4096}},
        {"3 : 2 on its 4096 x 2731 canvas", {6000, 4000}, {4096, 2731}, 1, 0, 0, false, false, 0, {0, 0, 4096, 2731}},
        {"7.7 : 1 a pixel and more off", {4608, 600}, {4096, 532}, 1, 0, 0, false, false, 0,
         {5.12, 0, 4085.76, 532}},
        {"zero-width source", {0, 1000}, {1000, 1000}, 1, 0, 0, false, false, 0, {0, 0, 0, 0}},
        {"zero-height canvas", {2000, 1000}, {1000, 0}, 1, 0, 0, false, false, 0, {0, 0, 0, 0}},
        {"NaN source", {notANumber, 1000}, {1000, 1000}, 1, 0, 0, false, false, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRect(c.expected,
                   FrameGeometry::photoRect(c.source, c.canvas, c.scale, c.x, c.y, c.lockX, c.lockY, c.border));
    }
}

TEST(FrameGeometry, CappedBorderUsesTheShorterSide)
{
    EXPECT_DOUBLE_EQ(43.2, FrameGeometry::cappedBorder(108, QSizeF(1080, 1440)));
    EXPECT_DOUBLE_EQ(6.48, FrameGeometry::cappedBorder(6.48, QSizeF(1080, 1440)));
    EXPECT_DOUBLE_EQ(0, FrameGeometry::cappedBorder(-1, QSizeF(1080, 1440)));
}
