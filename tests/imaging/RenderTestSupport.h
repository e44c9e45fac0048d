#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

// Helpers for tests that draw a frame and sample its pixels.
namespace RenderTest {

// An image of vertical stripes of equal width, left to right.
QImage stripes(QSize size, const QList<QColor>& colours);
QImage solid(QSize size, const QColor& colour);

// A photo item of the given pixel size.
PhotoItem item(QSize size);

// The framed photo drawn into a fresh transparent ARGB32 premultiplied image.
QImage render(const FrameSettings& settings, QSize canvas, const QImage& photo, const QImage& background = {},
              const QImage& watermark = {}, const QImage& handwriting = {});

// Expects equal rectangles, each coordinate within `tolerance`.
void expectRect(const QRectF& expected, const QRectF& actual, double tolerance = 1e-9);

// Whether every channel of `actual` is within `tolerance` of `expected`.
bool near(const QColor& expected, QRgb actual, int tolerance = 3);

// The bounding box of the pixels in `area` that differ from `background`
// by more than `tolerance` in some channel.
QRect inkBounds(const QImage& image, const QRect& area, const QColor& background, int tolerance = 40);

} // namespace RenderTest
