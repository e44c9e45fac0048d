/*
 * Checks GaussianBlur::blurred on four inputs. A flat colour must come back unchanged right up to
 * its corners, and a hard black-to-white edge must spread evenly by the given radius. A
 * premultiplied image with one opaque pixel must stay valid premultiplied data, and a null image
 * must give a null result.
 */
#include "imaging/render/GaussianBlur.h"
#include "support/TestSupport.h"

#include <QColor>

TEST(GaussianBlur, KeepsSizeAndFlatColourWithoutDarkEdges)
{
    QImage flat(500, 333, QImage::Format_RGB32);
    flat.fill(QColor(200, 120, 40));
    // The corners are sampled too. Any border handling that pulled in black or transparent pixels
    // would darken them below the 1-level tolerance.
    const QImage out = GaussianBlur::blurred(flat, 22);
    ASSERT_EQ(out.size(), flat.size());
    for (QPoint p : {QPoint(0, 0), QPoint(499, 0), QPoint(0, 332), QPoint(499, 332), QPoint(250, 166)}) {
        const QColor c = out.pixelColor(p);
        EXPECT_NEAR(c.red(), 200, 1);
        EXPECT_NEAR(c.green(), 120, 1);
        EXPECT_NEAR(c.blue(), 40, 1);
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(GaussianBlur, SpreadsAnEdgeSymmetricallyByItsRadius)
{
    // Black left half, white right half: the blurred edge passes mid-grey at
    // the boundary and is nearly settled about three deviations away.
    QImage edge(200, 20, QImage::Format_RGB32);
    edge.fill(Qt::black);
    for (int y = 0; y < 20; ++y)
        for (int x = 100; x < 200; ++x)
            edge.setPixel(x, y, qRgb(255, 255, 255));
    const QImage out = GaussianBlur::blurred(edge, 10);
    const int left = qGray(out.pixel(99, 10));
    const int right = qGray(out.pixel(100, 10));
    // Pixels 99 and 100 straddle the boundary. A symmetric blur moves them equally towards grey
    // from either side, so their sum stays near 255.
    EXPECT_NEAR(left + right, 255, 4);
    EXPECT_GT(qGray(out.pixel(90, 10)), 5);       // within one deviation: clearly spread
    EXPECT_LT(qGray(out.pixel(65, 10)), 4);       // 3.5 deviations out: settled
    EXPECT_GT(qGray(out.pixel(135, 10)), 251);
}

TEST(GaussianBlur, TransparentImageStaysPremultiplied)
{
    QImage mask(64, 64, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    mask.setPixel(32, 32, qRgba(255, 255, 255, 255));
    const QImage out = GaussianBlur::blurred(mask, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb p = out.pixel(x, y);
            // In premultiplied data no colour channel may exceed alpha. Red is checked at every
            // pixel, including the faint tails far from the opaque one.
            ASSERT_LE(qRed(p), qAlpha(p));
        }
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    // An empty input yields an empty output rather than a crash or a filled image.
    EXPECT_TRUE(GaussianBlur::blurred(QImage(), 5).isNull());
}
