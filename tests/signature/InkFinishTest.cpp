#include "signature/InkFinishRenderer.h"

#include <gtest/gtest.h>

namespace {

const QSizeF reference(400, 300);

InkStroke line(QPointF from, QPointF to, QColor color = QColor(20, 60, 200), double width = 10,
               InkPen pen = InkPen::monoline)
{
    InkStroke stroke;
    stroke.pen = pen;
    stroke.color = color;
    stroke.width = width;
    for (int i = 0; i <= 20; ++i)
        stroke.points.append({from + (to - from) * (i / 20.0), 1});
    return stroke;
}

InkDrawing drawing(QList<InkStroke> strokes)
{
    InkDrawing d;
    d.strokes = std::move(strokes);
    return d;
}

} // namespace

TEST(InkFinish, RawValuesAreExactlyTheThreeCaseNames)
{
    for (HandwritingFinish finish : HandwritingFinishes::all())
        EXPECT_EQ(HandwritingFinishes::fromRawValue(HandwritingFinishes::rawValue(finish)), finish);
    for (const char* other : {"Color", "", "gold", "glitter "})
        EXPECT_FALSE(HandwritingFinishes::fromRawValue(QString::fromLatin1(other))) << other;
}

TEST(InkFinish, NoInkGivesNoImageForEveryFinishAndScale)
{
    InkStroke erase = line({0, 150}, {400, 150}, Qt::black, 400);
    erase.erases = true;
    const InkDrawing erased = drawing({line({50, 150}, {350, 150}), erase});
    for (HandwritingFinish finish : HandwritingFinishes::all()) {
        for (const InkDrawing& d : {InkDrawing{}, erased}) {
            EXPECT_TRUE(InkFinishRenderer::effectImage(d, finish, Qt::red, reference, 0.5).isNull());
            EXPECT_TRUE(InkFinishRenderer::rendered(d, finish, Qt::red, reference).isNull());
        }
    }
}

TEST(InkFinish, EachFinishInsideAndOutsideTheInk)
{
    // Two strokes in their own colours across the middle of the frame.
    const InkDrawing d = drawing({line({40, 280}, {200, 280}, QColor(200, 30, 30)),
                                  line({200, 20}, {380, 20}, QColor(30, 200, 30))});
    const QColor ink(20, 60, 200);

    const QImage plain = InkFinishRenderer::rendered(d, HandwritingFinish::color, ink, reference);
    ASSERT_EQ(plain.size(), QSize(400, 300));
    EXPECT_EQ(plain.pixelColor(100, 280).rgb(), QColor(200, 30, 30).rgb()); // strokes keep their colours
    EXPECT_EQ(plain.pixelColor(300, 20).rgb(), QColor(30, 200, 30).rgb());
    EXPECT_EQ(plain.pixelColor(100, 150).alpha(), 0);

    // The rainbow runs from pink-red at the bottom left to pink at the top
    // right, whatever the strokes' own colours.
    const QImage rainbow = InkFinishRenderer::rendered(d, HandwritingFinish::rainbow, ink, reference);
    const QColor bottomLeft = rainbow.pixelColor(45, 280);
    EXPECT_EQ(bottomLeft.alpha(), 255);
    EXPECT_GT(bottomLeft.red(), 230);
    EXPECT_LT(bottomLeft.green(), 170);
    const QColor middle = rainbow.pixelColor(200, 20); // about halfway along the diagonal
    EXPECT_LT(middle.red(), 200);
    EXPECT_GT(middle.green(), 150);
    EXPECT_EQ(rainbow.pixelColor(100, 150).alpha(), 0);
    EXPECT_EQ(rainbow.pixelColor(300, 30 + 10).alpha(), 0);

    // Glitter: every stroke in the current ink (brightened by the glow), a
    // soft glow just outside, nothing far away.
    const QImage glitter = InkFinishRenderer::rendered(d, HandwritingFinish::glitter, ink, reference);
    const QColor onRed = glitter.pixelColor(101, 281);
    EXPECT_EQ(onRed.alpha(), 255);
    EXPECT_GT(onRed.blue(), onRed.red());
    const QColor glow = glitter.pixelColor(100, 262);
    EXPECT_GT(glow.alpha(), 0);
    EXPECT_LT(glow.alpha(), 255);
    EXPECT_EQ(glitter.pixelColor(100, 150).alpha(), 0);
}

TEST(InkFinish, GlitterSparklesLieOnTheLatticeInsideTheInk)
{
    // Sparkle 1 sits at (83/997 W, 191/991 H); a wide stroke over it shows a
    // white dot there, while the same ink without the lattice spot has none.
    const QSizeF size(997, 991);
    const QPointF spot(83, 191);
    const InkDrawing over = drawing({line(spot - QPointF(40, 0), spot + QPointF(40, 0), QColor(10, 10, 120), 24)});
    const QImage image = InkFinishRenderer::rendered(over, HandwritingFinish::glitter, QColor(10, 10, 120), size);
    const QColor dot = image.pixelColor(spot.toPoint());
    const QColor ink = image.pixelColor((spot + QPointF(30, 8)).toPoint());
    EXPECT_GT(dot.red() + dot.green(), ink.red() + ink.green() + 60);

    // The preview is the same picture at half size: the spot moves with it.
    const QImage preview = InkFinishRenderer::effectImage(over, HandwritingFinish::glitter, QColor(10, 10, 120),
                                                          size, 0.5);
    EXPECT_EQ(preview.size(), QSize(499, 496));
    int brightest = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = preview.pixelColor(int(spot.x() / 2) + dx, int(spot.y() / 2) + dy);
            brightest = std::max(brightest, c.red() + c.green());
        }
    EXPECT_GT(brightest, 100);
}

TEST(InkFinish, OneByOneReferenceGivesOneByOneImages)
{
    InkStroke dot = line({0.5, 0.5}, {0.5, 0.5}, Qt::black, 4);
    const InkDrawing d = drawing({dot});
    EXPECT_EQ(InkFinishRenderer::rendered(d, HandwritingFinish::glitter, Qt::black, {1, 1}).size(), QSize(1, 1));
    EXPECT_EQ(InkFinishRenderer::effectImage(d, HandwritingFinish::rainbow, Qt::black, {1, 1}, 0.5).size(),
              QSize(1, 1));
}

TEST(InkFinish, GlitterOutsideTheInkIsOnlyTheGlow)
{
    // A straight line glows the same above and below it; a sparkle left
    // outside the ink would break that.
    const QSizeF size(997, 400);
    const InkDrawing d = drawing({line({20, 200}, {977, 200}, Qt::black, 4)});
    const QImage image = InkFinishRenderer::rendered(d, HandwritingFinish::glitter, QColor(30, 40, 160), size);
    int worst = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int k = 4; k < 40; ++k) {
            const QRgb above = image.pixel(x, 200 - k), below = image.pixel(x, 200 + k);
            worst = std::max({worst, std::abs(qAlpha(above) - qAlpha(below)), std::abs(qRed(above) - qRed(below))});
        }
    EXPECT_LE(worst, 12); // the glow itself is symmetric to within rounding
}

TEST(InkFinish, AnEarlierBitmapKeepsItsPixelsUnderEveryFinish)
{
    // An earlier signature kept only as pixels, a new stroke far from it, and
    // an eraser across one end of it.
    InkDrawing d;
    d.base = QImage(reference.toSize(), QImage::Format_ARGB32_Premultiplied);
    d.base.fill(Qt::transparent);
    for (int y = 40; y < 80; ++y)
        for (int x = 40; x < 160; ++x)
            d.base.setPixelColor(x, y, QColor(220, 30, 40));
    InkStroke erase = line({150, 20}, {150, 100}, Qt::black, 30);
    erase.erases = true;
    d.strokes = {line({100, 250}, {350, 250}), erase};
    for (HandwritingFinish finish : HandwritingFinishes::all()) {
        const QImage image = InkFinishRenderer::rendered(d, finish, QColor(20, 60, 200), reference);
        ASSERT_FALSE(image.isNull());
        // Untouched where nothing new lies: exactly the earlier red.
        EXPECT_EQ(image.pixelColor(60, 60).rgba(), QColor(220, 30, 40).rgba()) << int(finish);
        EXPECT_EQ(image.pixelColor(100, 45).rgba(), QColor(220, 30, 40).rgba()) << int(finish);
        // The eraser cleared it; the new stroke carries the finish.
        EXPECT_EQ(image.pixelColor(150, 60).alpha(), 0) << int(finish);
        EXPECT_EQ(image.pixelColor(200, 250).alpha(), 255) << int(finish);
    }
}
