/*
 * Helpers for render tests: they build plain test images, draw a framed photo through the
 * composition renderer, and compare rectangles and pixels within tolerances. render makes the
 * photo item from the photo image's own size, so callers pass only settings and images. inkBounds
 * relies on near to find the pixels that stand out from a background.
 */
#include "RenderTestSupport.h"

#include "imaging/render/CompositionRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace RenderTest {

QImage stripes(QSize size, const QList<QColor>& colours)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int n = int(colours.size());
    for (int i = 0; i < n; ++i) {
        // Each stripe's edges come from integer division, so stripe i ends exactly where stripe i
        // + 1 begins and no column is left unpainted; for a width of 10 and 3 colours the stripes
        // are 0–3, 3–6 and 6–10.
        const int left = size.width() * i / n;
        const int right = size.width() * (i + 1) / n;
        painter.fillRect(QRect(left, 0, right - left, size.height()), colours[i]);
    }
    return image;
}

QImage solid(QSize size, const QColor& colour)
{
    return stripes(size, {colour});
}

PhotoItem item(QSize size)
{
    PhotoItem photo;
    photo.width = size.width();
    photo.height = size.height();
    return photo;
}

QImage render(const FrameSettings& settings, QSize canvas, const QImage& photo, const QImage& background,
              const QImage& watermark, const QImage& handwriting)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent lets tests see, by alpha 0, any pixel the renderer did not draw.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CompositionRenderer::draw(painter, item(photo.size()), settings, QSizeF(canvas), photo, background, watermark,
                              handwriting);
    return image;
}

void expectRect(const QRectF& expected, const QRectF& actual, double tolerance)
{
    EXPECT_NEAR(expected.x(), actual.x(), tolerance);
    EXPECT_NEAR(expected.y(), actual.y(), tolerance);
    EXPECT_NEAR(expected.width(), actual.width(), tolerance);
    EXPECT_NEAR(expected.height(), actual.height(), tolerance);
}

bool near(const QColor& expected, QRgb actual, int tolerance)
{
    const QRgb e = expected.rgba();
    return std::abs(qRed(e) - qRed(actual)) <= tolerance && std::abs(qGreen(e) - qGreen(actual)) <= tolerance
           && std::abs(qBlue(e) - qBlue(actual)) <= tolerance && std::abs(qAlpha(e) - qAlpha(actual)) <= tolerance;
}

QRect inkBounds(const QImage& image, const QRect& area, const QColor& background, int tolerance)
{
    // A null rectangle united with a pixel becomes that pixel, so the result stays null when no
    // pixel differs.
    QRect bounds;
    // Clipping keeps pixel() inside the image; an area wholly outside gives no rows and a null
    // result.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (!near(background, image.pixel(x, y), tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace RenderTest
