#include "RenderTestSupport.h"

#include "imaging/render/CompositionRenderer.h"
#include "support/TestSupport.h"

#include <QtMath>

#include <cmath>
#include <thread>
#include <vector>

using RenderTest::near;
using RenderTest::render;
using RenderTest::solid;
using RenderTest::stripes;

namespace {

const QColor red(255, 0, 0);
const QColor green(0, 200, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 220, 0);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

// Settings with no visible layers and a small centred photo.
FrameSettings plainSettings()
{
    FrameSettings settings;
    settings.scale = 0.3;
    settings.border = 0;
    return settings;
}

TextLayer textLayer(const QString& id, const QString& text, double x, double y, double size = 0.05)
{
    TextLayer layer;
    layer.id = id;
    layer.text = text;
    layer.visible = true;
    layer.x = x;
    layer.y = y;
    layer.size = size;
    layer.ink = Ink{0, 0, 0};
    return layer;
}

} // namespace

TEST(CompositionDraw, CinemaBandRows)
{
    FrameSettings settings = plainSettings();
    settings.style = FrameStyle::cinema;
    settings.color = Ink{0.05, 0.05, 0.05};
    const QImage image = render(settings, {1080, 1350}, solid({600, 400}, red));
    // The band spans y 449.06 to 900.94.
    const QColor canvas = Ink{0.05, 0.05, 0.05}.toColor();
    for (int x : {0, 540, 1079}) {
        EXPECT_TRUE(near(canvas, image.pixel(x, 448)));
        EXPECT_TRUE(near(red, image.pixel(x, 450)));
        EXPECT_TRUE(near(red, image.pixel(x, 899)));
        EXPECT_TRUE(near(canvas, image.pixel(x, 901)));
    }
    // The rows cut by the band's edges are blended by their coverage.
    EXPECT_NEAR(0.94 * 255 + 0.06 * 13, qRed(image.pixel(540, 449)), 3);
}

TEST(CompositionDraw, CinemaOffsetChoosesTheSlice)
{
    // A square photo, blue above green: the band shows a horizontal slice of it.
    QImage photo = solid({1000, 1000}, blue);
    for (int y = 500; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            photo.setPixel(x, y, green.rgb());
    FrameSettings settings = plainSettings();
    settings.style = FrameStyle::cinema;
    struct Case {
        double y;
        QColor top, bottom;
    };
    for (const Case& c : {Case{0.45, green, green}, Case{1.0, green, green}, Case{-0.45, blue, blue},
                          Case{0, blue, green}}) {
        SCOPED_TRACE(c.y);
        settings.y = c.y;
        const QImage image = render(settings, {1080, 1350}, photo);
        EXPECT_TRUE(near(c.top, image.pixel(540, 452)));
        EXPECT_TRUE(near(c.bottom, image.pixel(540, 898)));
    }
}

TEST(CompositionDraw, BorderBandAroundThePhoto)
{
    FrameSettings settings = plainSettings();
    settings.scale = 1;
    settings.border = 0.01; // 10 px on a 1000 px canvas
    settings.borderColor = Ink{0, 0, 0};
    const QImage photo = solid({400, 300}, red);
    const QImage image = render(settings, {1000, 1000}, photo);
    // Photo: 980 x 735 at (10, 132.5).
    EXPECT_TRUE(near(red, image.pixel(500, 500)));
    EXPECT_TRUE(near(black, image.pixel(5, 500)));
    EXPECT_TRUE(near(black, image.pixel(500, 126)));
    EXPECT_TRUE(near(white, image.pixel(500, 120)));
    EXPECT_TRUE(near(black, image.pixel(500, 873)));
    EXPECT_TRUE(near(white, image.pixel(500, 880)));
}

TEST(CompositionDraw, WideBorderIsCappedLikeThePlacement)
{
    // border 0.1 on 1000 x 1000 keeps a 40 px margin; the band is capped to
    // it instead of running 100 px wide off the canvas.
    FrameSettings settings = plainSettings();
    settings.scale = 1;
    settings.border = 0.1;
    settings.borderColor = Ink{0, 0, 0};
    const QImage image = render(settings, {1000, 1000}, solid({400, 300}, red));
    // Photo: 920 x 690 at (40, 155); band 40 px on each side.
    EXPECT_TRUE(near(black, image.pixel(1, 500)));
    EXPECT_TRUE(near(black, image.pixel(998, 500)));
    EXPECT_TRUE(near(black, image.pixel(500, 116)));
    EXPECT_TRUE(near(white, image.pixel(500, 113)));
    EXPECT_TRUE(near(white, image.pixel(500, 887)));

    settings.scale = 0.5; // 420 x 315 at (290, 342.5): band from 250 to 290
    const QImage smaller = render(settings, {1000, 1000}, solid({400, 300}, red));
    EXPECT_TRUE(near(black, smaller.pixel(252, 500)));
    EXPECT_TRUE(near(white, smaller.pixel(247, 500)));
}

TEST(CompositionDraw, NoBorderBandWhenZeroOrNegative)
{
    for (double border : {0.0, -0.02}) {
        FrameSettings settings = plainSettings();
        settings.scale = 0.5;
        settings.border = border;
        settings.borderColor = Ink{0, 0, 0};
        const QImage image = render(settings, {1000, 1000}, solid({400, 400}, red));
        EXPECT_TRUE(near(red, image.pixel(252, 500)));
        EXPECT_TRUE(near(white, image.pixel(248, 500)));
    }
}

TEST(CompositionDraw, GradientRunsCornerToCorner)
{
    FrameSettings settings = plainSettings();
    settings.background = Backdrop::gradient;
    settings.color = Ink{1, 0, 0};
    settings.secondColor = Ink{0, 0, 1};
    const QImage image = render(settings, {800, 600}, solid({100, 100}, green), stripes({10, 10}, {yellow}));
    EXPECT_TRUE(near(red, image.pixel(0, 0), 4));
    EXPECT_TRUE(near(blue, image.pixel(799, 599), 4));
    // Halfway along the diagonal ((625, 0) and (176, 599) project to 0.5).
    EXPECT_TRUE(near(QColor(128, 0, 128), image.pixel(625, 0), 3));
    EXPECT_TRUE(near(QColor(128, 0, 128), image.pixel(176, 599), 3));

    settings.secondColor = settings.color; // equal colours: flat
    const QImage flat = render(settings, {800, 600}, solid({100, 100}, green));
    EXPECT_TRUE(near(red, flat.pixel(799, 599), 1));
    EXPECT_TRUE(near(red, flat.pixel(10, 590), 1));
}

TEST(CompositionDraw, BackgroundImageIsAspectFilledAndCentred)
{
    // A 2:1 image of four stripes on a square canvas: only the middle two show.
    const QImage background = stripes({200, 100}, {red, green, blue, yellow});
    for (Backdrop kind : {Backdrop::image, Backdrop::blur}) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        FrameSettings settings = plainSettings();
        settings.background = kind;
        const QImage image = render(settings, {1000, 1000}, solid({100, 100}, white), background);
        EXPECT_TRUE(near(green, image.pixel(2, 2)));
        EXPECT_TRUE(near(green, image.pixel(490, 999)));
        EXPECT_TRUE(near(blue, image.pixel(510, 0)));
        EXPECT_TRUE(near(blue, image.pixel(997, 997)));
    }
    // Tall canvas: the image's full height is cropped to its middle.
    FrameSettings settings = plainSettings();
    settings.background = Backdrop::image;
    QImage horizontal = stripes({100, 200}, {red, green, blue, yellow}).transformed(QTransform().rotate(90));
    const QImage tall = render(settings, {400, 1000}, solid({100, 100}, white), horizontal);
    EXPECT_TRUE(near(red, tall.pixel(10, 10)));   // rotated: red is now the top band
    EXPECT_TRUE(near(yellow, tall.pixel(390, 990)));
}

TEST(CompositionDraw, BackgroundImageOnlyForBlurAndImage)
{
    const QImage background = solid({50, 50}, yellow);
    FrameSettings settings = plainSettings();
    settings.color = Ink{0, 0, 1};
    settings.background = Backdrop::solid;
    EXPECT_TRUE(near(blue, render(settings, {400, 400}, solid({10, 10}, white), background).pixel(5, 5)));
    settings.background = Backdrop::blur; // no image passed (template tiles): flat colour
    EXPECT_TRUE(near(blue, render(settings, {400, 400}, solid({10, 10}, white)).pixel(5, 5)));
}

TEST(CompositionDraw, FilmStyleCoversTheBackground)
{
    FrameSettings settings = plainSettings();
    settings.style = FrameStyle::film;
    settings.preset = CanvasPreset::square;
    settings.background = Backdrop::image;
    settings.color = Ink{1, 1, 0};
    const QImage image = render(settings, {1000, 1000}, solid({600, 400}, red), solid({10, 10}, blue));
    const QColor base = QColor::fromRgbF(0.026f, 0.024f, 0.022f);
    for (QPoint p : {QPoint(2, 2), QPoint(997, 997), QPoint(500, 3)})
        EXPECT_TRUE(near(base, image.pixel(p), 2));
}

TEST(CompositionDraw, SignatureIsPlacedAndKeptOnTheCanvas)
{
    const QColor magenta(255, 0, 255);
    const QImage signature = solid({200, 50}, magenta);
    FrameSettings settings = plainSettings();
    settings.handwritingFile = QStringLiteral("handwriting-x.png");

    // Defaults: 0.42 W wide, aspect of the image (4), centred at (0.5 W, 0.9 H).
    QImage image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, {}, signature);
    EXPECT_TRUE(near(magenta, image.pixel(500, 900)));
    EXPECT_TRUE(near(magenta, image.pixel(292, 849)));
    EXPECT_TRUE(near(white, image.pixel(287, 900)));
    EXPECT_TRUE(near(white, image.pixel(500, 845)));

    settings.handwritingX = 0; // pinned with its left edge at 0
    settings.handwritingAspect = 2;
    image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, {}, signature);
    EXPECT_TRUE(near(magenta, image.pixel(1, 900)));
    EXPECT_TRUE(near(magenta, image.pixel(418, 900)));
    EXPECT_TRUE(near(white, image.pixel(422, 900)));
    EXPECT_TRUE(near(magenta, image.pixel(200, 791)));
    EXPECT_TRUE(near(white, image.pixel(200, 787)));

    settings.handwritingX.reset();
    settings.handwritingWidth = 2; // 2 W wide, pinned at cx = W: overflows to the right
    settings.handwritingY = 1;     // and pinned to the bottom edge
    image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, {}, signature);
    EXPECT_TRUE(near(magenta, image.pixel(1, 998)));
    EXPECT_TRUE(near(magenta, image.pixel(998, 2)));

    settings.handwritingFile.reset(); // an image without a file name is not drawn
    image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, {}, signature);
    EXPECT_TRUE(near(white, image.pixel(1, 998)));
}

TEST(CompositionDraw, TextBoxLandsWhereTextRectPutsItAfterClampingAndRotation)
{
    const QSize canvas(1000, 800);
    FrameSettings settings = plainSettings();
    settings.scale = 0.1;
    TextLayer layer = textLayer(QStringLiteral("title"), QStringLiteral("HELLO"), 0, 0.5);
    settings.layers = {layer};
    QImage image = render(settings, canvas, solid({10, 10}, white));
    QRect ink = RenderTest::inkBounds(image, QRect(0, 300, 400, 200), white);
    const QRectF box = CompositionRenderer::textRect(layer, QSizeF(canvas));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.left(), 6); // clamped to the left edge: capitals start at the box's edge
    EXPECT_GE(ink.left(), 0);
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QRectF(ink)));

    layer.rotation = 90;
    layer.x = 1;
    settings.layers = {layer};
    image = render(settings, canvas, solid({10, 10}, white));
    ink = RenderTest::inkBounds(image, QRect(800, 0, 200, 800), white);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width()); // reads top to bottom
    const QRectF turned = CompositionRenderer::textRect(layer, QSizeF(canvas));
    // Pinned to the right edge by its height (the horizontal half extent).
    EXPECT_NEAR(1000, turned.center().x() + turned.height() / 2, 1e-9);
    const QRectF rotatedBox(turned.center().x() - turned.height() / 2, turned.center().y() - turned.width() / 2,
                            turned.height(), turned.width());
    EXPECT_TRUE(rotatedBox.adjusted(-1, -1, 1, 1).contains(QRectF(ink)));
    EXPECT_NEAR(turned.center().y(), QRectF(ink).center().y(), 4);
    EXPECT_GE(ink.right(), 980);
}

namespace {

// The centre of the dark ink drawn on white, each pixel weighed by its darkness.
QPointF inkCentre(const QImage& image)
{
    double x = 0, y = 0, total = 0;
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            const double ink = 255 - qGray(line[column]);
            x += ink * column;
            y += ink * row;
            total += ink;
        }
    }
    return total > 0 ? QPointF(x / total, y / total) : QPointF(-1, -1);
}

} // namespace

TEST(CompositionDraw, RotatedTextTurnsClockwiseByItsAngleAboutItsBoxCentre)
{
    // Text heavy at its start and light at its end: its ink's centre lies
    // well off its box's centre, so a turn in either direction shows. A
    // positive angle turns it clockwise on screen (y grows downwards).
    const QSize canvas(1000, 1000);
    FrameSettings settings = plainSettings();
    settings.scale = 0.01;
    TextLayer layer = textLayer(QStringLiteral("title"), QStringLiteral("MMMM......"), 0.5, 0.5, 0.06);
    settings.layers = {layer};
    const QPointF centre(500, 500);
    const QPointF upright = inkCentre(render(settings, canvas, solid({10, 10}, white))) - centre;
    ASSERT_LT(upright.x(), -20) << "the test needs text whose ink leans to its start";
    for (double angle : {90.0, -90.0, 30.0, 135.0}) {
        SCOPED_TRACE(angle);
        layer.rotation = angle;
        settings.layers = {layer};
        const QPointF turned = inkCentre(render(settings, canvas, solid({10, 10}, white))) - centre;
        const double a = qDegreesToRadians(angle);
        const QPointF expected(upright.x() * std::cos(a) - upright.y() * std::sin(a),
                               upright.x() * std::sin(a) + upright.y() * std::cos(a));
        EXPECT_NEAR(expected.x(), turned.x(), 2);
        EXPECT_NEAR(expected.y(), turned.y(), 2);
    }
}

TEST(CompositionDraw, WatermarkDrawsItsLogoInsteadOfItsText)
{
    const QColor cyan(0, 255, 255);
    FrameSettings settings = plainSettings();
    TextLayer logo = textLayer(QStringLiteral("watermark"), QStringLiteral("MMMMMM"), 0.5, 0.1, 0.04);
    logo.imageFile = QStringLiteral("logo.png");
    logo.imageAspect = 2; // a 200 x 100 box centred at (500, 100)
    settings.layers = {logo};
    QImage image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, solid({40, 20}, cyan));
    EXPECT_TRUE(near(cyan, image.pixel(402, 52)));
    EXPECT_TRUE(near(cyan, image.pixel(597, 147)));
    EXPECT_TRUE(near(white, image.pixel(397, 100)));

    // Without the logo image its text is drawn into the image-sized box.
    image = render(settings, {1000, 1000}, solid({10, 10}, white));
    QRect ink = RenderTest::inkBounds(image, image.rect(), white);
    EXPECT_TRUE(QRect(399, 49, 203, 103).contains(ink));
    EXPECT_FALSE(ink.isEmpty());

    // Another layer with an image file draws its text too, even with a logo given.
    TextLayer other = logo;
    other.id = QStringLiteral("title");
    settings.layers = {other};
    image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, solid({40, 20}, cyan));
    EXPECT_TRUE(RenderTest::inkBounds(image, image.rect(), cyan, 60).isValid());
    EXPECT_FALSE(near(cyan, image.pixel(402, 52)));

    // Two watermark layers both draw the logo.
    TextLayer second = logo;
    second.y = 0.5;
    settings.layers = {logo, second};
    image = render(settings, {1000, 1000}, solid({10, 10}, white), {}, solid({40, 20}, cyan));
    EXPECT_TRUE(near(cyan, image.pixel(500, 100)));
    EXPECT_TRUE(near(cyan, image.pixel(500, 500)));
}

TEST(CompositionDraw, InvisibleAndEmptyLayersDrawNothing)
{
    FrameSettings settings = plainSettings();
    settings.style = FrameStyle::cinema; // where a shadow would show
    const QImage photo = solid({300, 200}, QColor(128, 128, 128));
    const QImage without = render(settings, {600, 600}, photo);
    TextLayer hidden = textLayer(QStringLiteral("title"), QStringLiteral("Hidden"), 0.5, 0.5);
    hidden.visible = false;
    TextLayer empty = textLayer(QStringLiteral("caption"), QString(), 0.5, 0.5);
    settings.layers = {hidden, empty};
    EXPECT_EQ(without, render(settings, {600, 600}, photo));
}

TEST(CompositionDraw, CinemaSubtitlesCastASoftShadowOthersDoNot)
{
    const QColor grey(128, 128, 128);
    const QImage photo = solid({400, 400}, grey);
    TextLayer subtitle = textLayer(QStringLiteral("caption"), QStringLiteral("light"), 0.5, 0.5, 0.06);
    subtitle.ink = Ink{1, 1, 1};
    FrameSettings settings = plainSettings();
    settings.color = Ink{0.5, 0.5, 0.5};
    settings.layers = {subtitle};
    const auto darkPixels = [&](FrameStyle style) {
        settings.style = style;
        const QImage image = render(settings, {800, 800}, photo);
        int dark = 0;
        for (int y = 300; y < 500; ++y)
            for (int x = 200; x < 600; ++x)
                dark += qGray(image.pixel(x, y)) < 110;
        return dark;
    };
    EXPECT_EQ(0, darkPixels(FrameStyle::simple));
    EXPECT_GT(darkPixels(FrameStyle::cinema), 50);
}

TEST(CompositionDraw, SamePictureAtEverySize)
{
    // A frame drawn at 1600 px and shrunk to 400 matches the one drawn at 400:
    // text, shadow, border and film print all scale with the canvas.
    const QImage photo = stripes({300, 200}, {red, green, blue});
    FrameSettings cinema = plainSettings();
    cinema.style = FrameStyle::cinema;
    TextLayer subtitle = textLayer(QStringLiteral("caption"), QStringLiteral("山间晨雾 Morning mist"), 0.5, 0.78, 0.04);
    subtitle.ink = Ink{1, 1, 1};
    cinema.layers = {subtitle};
    FrameSettings film = plainSettings();
    film.style = FrameStyle::film;
    film.scale = 1;
    film.preset = CanvasPreset::original;
    FrameSettings framed = plainSettings();
    framed.scale = 0.8;
    framed.border = 0.02;
    framed.layers = {textLayer(QStringLiteral("brand"), QStringLiteral("ORION"), 0.5, 0.92, 0.04)};
    for (const FrameSettings& settings : {cinema, film, framed}) {
        SCOPED_TRACE(rawValue(settings.style).toStdString());
        const QSize small(400, 300);
        const QImage direct = render(settings, small, photo);
        const QImage shrunk = render(settings, small * 4, photo).scaled(small, Qt::IgnoreAspectRatio,
                                                                         Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const QRgb a = direct.pixel(x, y);
                const QRgb b = shrunk.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(difference / (3.0 * small.width() * small.height()), 1.5);
    }
}

TEST(CompositionDraw, DrawsTheSameOnWorkerThreads)
{
    // The export draws on the pipeline's thread while the canvas draws on
    // the GUI thread; fonts are resolved lazily from whichever comes first.
    FrameSettings cinema = plainSettings();
    cinema.style = FrameStyle::cinema;
    TextLayer subtitle = textLayer(QStringLiteral("caption"), QStringLiteral("山间晨雾 Morning mist"), 0.5, 0.8, 0.04);
    subtitle.fontStyle = QStringLiteral("handwritten");
    cinema.layers = {subtitle};
    FrameSettings film = plainSettings();
    film.style = FrameStyle::film;
    film.scale = 1;
    const QImage photo = stripes({300, 200}, {red, green, blue});

    std::vector<QImage> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = render(i % 2 ? film : cinema, {640, 480}, photo); });
    for (std::thread& t : threads)
        t.join();
    const QImage cinemaHere = render(cinema, {640, 480}, photo);
    const QImage filmHere = render(film, {640, 480}, photo);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(i % 2 ? filmHere : cinemaHere, results[i]) << "thread " << i;
}
