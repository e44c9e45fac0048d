/*
 * Tests ImageDrawing's geometry and painting. aspectFill scales a size to cover a target rectangle
 * and centres it there. draw must average a strong downscale rather than alias, and paint only the
 * visible part of a stretched image, with antialiased edges.
 */
#include "imaging/render/ImageDrawing.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <cmath>

TEST(ImageDrawing, AspectFillCoversAndCentres)
{
    // 200x100 scaled by 10 covers 1000x1000 as 2000x1000, centred at x -500. 50x50 scaled by 2
    // covers 100x40 as 100x100, at y (40 - 100) / 2 = -30. A zero width returns the target
    // unchanged.
    EXPECT_EQ(QRectF(-500, 0, 2000, 1000), ImageDrawing::aspectFill(QSizeF(200, 100), QRectF(0, 0, 1000, 1000)));
    EXPECT_EQ(QRectF(10, -30, 100, 100), ImageDrawing::aspectFill(QSizeF(50, 50), QRectF(10, 0, 100, 40)));
    EXPECT_EQ(QRectF(1, 2, 3, 4), ImageDrawing::aspectFill(QSizeF(0, 50), QRectF(1, 2, 3, 4)));
}

// Every third column is white, so the average is 255 / 3 = 85 grey. The red fill would show
// through in any pixel left undrawn.
TEST(ImageDrawing, StrongShrinkDoesNotAlias)
{
    // Columns black, black, white, ... shrunk 40 times: every drawn pixel is
    // their average, not a beat pattern of black, grey and white.
    QImage columns(4000, 400, QImage::Format_RGB32);
    for (int y = 0; y < columns.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(columns.scanLine(y));
        for (int x = 0; x < columns.width(); ++x)
            line[x] = (x % 3 == 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    QImage target(100, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::red);
    {
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        ImageDrawing::draw(painter, columns, QRectF(0, 0, 100, 10));
    }
    for (int x = 0; x < 100; ++x)
        ASSERT_NEAR(85, qGray(target.pixel(x, 5)), 12) << "column " << x;
}

// Four pixels stretched to 200 put blue over x 0 to 100 and green over x 100 to 200. The visible
// part spans x 50.5 to 150.5 and y 10 to 90, so column 50 is half blue over white, giving a red
// value near 128, and columns 49 and 151 and row 5 stay white.
TEST(ImageDrawing, VisiblePartOnlyWithAntialiasedEdges)
{
    // A two-colour image (blue, then green) stretched over (0, 0, 200, 100), only its part in
    // (50.5, 10, 100, 80) drawn.
    QImage halves(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        halves.setPixel(x, 0, x < 2 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        ImageDrawing::draw(painter, halves, QRectF(0, 0, 200, 100), QRectF(50.5, 10, 100, 80));
    }
    EXPECT_EQ(qRgb(255, 255, 255), target.pixel(49, 50));
    EXPECT_EQ(qRgb(255, 255, 255), target.pixel(100, 5));
    EXPECT_EQ(qRgb(255, 255, 255), target.pixel(151, 50));
    EXPECT_NEAR(128, qRed(target.pixel(50, 50)), 10); // half covered
    EXPECT_EQ(qRgb(0, 0, 255), target.pixel(60, 50));
    EXPECT_EQ(qRgb(0, 255, 0), target.pixel(140, 50));
}
