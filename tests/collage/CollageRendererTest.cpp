/*
 * Renders collages into images and checks their pixels and geometry. CollageRenderer::render takes
 * an Input (output size, slot tree, one cell per slot with frame, pan offset and zoom, the inner
 * rectangle inside the margins, gap, corner radius, background and film settings) and either a map
 * of images by slot or a callback asked for each slot's image at a long side. The cases probe
 * photo placement in a cell, frame lines and paper, rounded corners at fractional edges, skipped
 * degenerate cells and the film strip decoration. CollageOutput::make is also checked; it derives
 * the output size, inner rectangle, gap and film settings from an aspect and a preset.
 */
#include "collage/CollageOutput.h"
#include "collage/CollageRenderer.h"
#include "imaging/RenderTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The colours are far apart, so a pixel check can tell which image, stripe or background shows;
// the grey canvas differs from white paper.
const QColor red(220, 30, 30), blue(30, 40, 210), green(20, 180, 60), yellow(240, 220, 20);
const QColor canvasGrey(128, 128, 128);

// The defaults are no frame, a centred pan and zoom 1.
CollageCell cell(CellFrame frame = CellFrame::none, QSizeF offset = {0, 0}, double zoom = 1)
{
    CollageCell c;
    c.offset = offset;
    c.zoom = zoom;
    c.frame = frame;
    return c;
}

// One cell filling the whole output.
CollageRenderer::Input single(QSize size, const CollageCell& c)
{
    CollageRenderer::Input input;
    input.size = size;
    input.node = CollageNode::leaf(0);
    input.cells = {c};
    input.inner = QRectF(QPointF(0, 0), QSizeF(size));
    input.background = canvasGrey;
    return input;
}

// A square image whose top half is red and bottom half blue.
QImage halves()
{
    // Rows 50 to 99 are repainted blue over the red fill.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(red);
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, blue);
    return image;
}

// The default tolerance of 6 absorbs smoothing from scaling and antialiasing; the message prints
// both colours in hex.
void expectPixel(const QImage& image, QPoint at, const QColor& colour, int tolerance = 6)
{
    EXPECT_TRUE(RenderTest::near(colour, image.pixel(at), tolerance))
        << "at " << at.x() << "," << at.y() << ": " << QColor(image.pixel(at)).name().toStdString() << " instead of "
        << colour.name().toStdString();
}

} // namespace

TEST(CollageRenderer, PanMovesTheImageToEachEdge)
{
    struct Case {
        QSizeF offset;
        QColor top, bottom;
    };
    // A square image in a 200 x 100 area is drawn 200 x 200: half of it shows.
    const Case cases[] = {
        {{0, 0}, red, blue},
        {{0, 1}, red, red},   // top edge at the area's top
        {{0, -1}, blue, blue}, // bottom edge at the area's bottom
    };
    // The 200 x 200 drawing overflows the 100-high area by 100. An offset of +1 moves it down 50
    // so that only red shows, and -1 moves it up 50 so that only blue shows.
    for (const Case& c : cases) {
        const QImage out = CollageRenderer::render(single(QSize(200, 100), cell(CellFrame::none, c.offset)),
                                                   QMap<int, QImage>{{0, halves()}});
        expectPixel(out, QPoint(100, 5), c.top);
        expectPixel(out, QPoint(100, 94), c.bottom);
    }
}

TEST(CollageRenderer, ZoomTwoWithPanShowsTheLeftQuarterOfTheImage)
{
    // The four stripes run left to right. Drawn 400 wide and centred, the image spans -100...300,
    // so the area shows the second and third stripes.
    const QImage stripes = RenderTest::stripes(QSize(100, 100), {red, blue, green, yellow});
    // Drawn 400 x 400; centred the area shows the two middle stripes, panned
    // by +1 the image's left edge meets the area's left edge.
    const QImage centred = CollageRenderer::render(single(QSize(200, 100), cell(CellFrame::none, {0, 0}, 2)),
                                                   QMap<int, QImage>{{0, stripes}});
    expectPixel(centred, QPoint(50, 50), blue);
    expectPixel(centred, QPoint(150, 50), green);
    // A pan of +1 puts the drawing at 0...400, so the area shows the first two stripes.
    const QImage panned = CollageRenderer::render(single(QSize(200, 100), cell(CellFrame::none, {1, 0}, 2)),
                                                  QMap<int, QImage>{{0, stripes}});
    expectPixel(panned, QPoint(50, 50), red);
    expectPixel(panned, QPoint(150, 50), blue);
    // y = -(400 - 100) / 2 = -150 centres the 400-high drawing in the 100-high area.
    EXPECT_EQ(QRectF(0, -150, 400, 400),
              CollageRenderer::photoPlacement(QRectF(0, 0, 200, 100), QSizeF(100, 100), QSizeF(1, 0), 2));
}

TEST(CollageRenderer, PlacementOfDegenerateImages)
{
    // A 1 x 1 image scales like any other; a side of 0 counts as 1 for the fill.
    EXPECT_EQ(QRectF(0, -50, 200, 200),
              CollageRenderer::photoPlacement(QRectF(0, 0, 200, 100), QSizeF(1, 1), QSizeF(0, 0), 1));
    // A 1 x 0 image scales by 200 from its width, so it is drawn 0 high and centred at y = (100 -
    // 0) / 2 = 50.
    EXPECT_EQ(QRectF(0, 50, 200, 0),
              CollageRenderer::photoPlacement(QRectF(0, 0, 200, 100), QSizeF(1, 0), QSizeF(0, 0), 1));
}

TEST(CollageRenderer, InnerLineSitsJustOutsideThePhoto)
{
    // 1000 x 500 cell: photo area inset by 30, line centred 6 px outside it, 4 px wide.
    const QImage out = CollageRenderer::render(single(QSize(1000, 500), cell(CellFrame::inner)),
                                               QMap<int, QImage>{{0, RenderTest::solid(QSize(50, 50), blue)}});
    // The line must show on pixels 23 and 24 left of the photo and at row 25 above it, while pixel
    // 20 is outside it and pixel 27 is between it and the photo.
    const QColor line = CollageRenderer::innerLineColor();
    expectPixel(out, QPoint(24, 250), line);
    expectPixel(out, QPoint(23, 250), line);
    expectPixel(out, QPoint(500, 25), line);
    expectPixel(out, QPoint(20, 250), Qt::white);
    expectPixel(out, QPoint(27, 250), Qt::white);
    expectPixel(out, QPoint(31, 250), blue);
    expectPixel(out, QPoint(3, 3), Qt::white);

    // In a 100 x 100 cell inset by 6, the line moves in to 1 outside the photo and is 1 wide.
    const CollageRenderer::Line small = CollageRenderer::innerLine(QRectF(0, 0, 100, 100), QRectF(6, 6, 88, 88));
    EXPECT_EQ(QRectF(5, 5, 90, 90), small.rect);
    EXPECT_DOUBLE_EQ(1, small.width);
}

TEST(CollageRenderer, PaperOrCanvasShowsWithoutAPhoto)
{
    struct Case {
        CellFrame frame;
        QColor seen;
    };
    // With no image, an unframed cell shows the canvas and framed cells show their paper.
    const Case cases[] = {{CellFrame::none, canvasGrey},
                          {CellFrame::white, Qt::white},
                          {CellFrame::instant, Qt::white},
                          {CellFrame::film, CellFrames::paper(CellFrame::film)}};
    for (const Case& c : cases) {
        const QImage out = CollageRenderer::render(single(QSize(120, 80), cell(c.frame)), QMap<int, QImage>{});
        expectPixel(out, QPoint(60, 40), c.seen, 2);
    }
}

TEST(CollageRenderer, CornersShowTheCanvas)
{
    // With radius 40 on the 160 x 160 inner area, pixel 22,22 lies outside the curve and 60,22
    // lies on the straight edge beyond it.
    CollageRenderer::Input input = single(QSize(200, 200), cell(CellFrame::white));
    input.inner = QRectF(20, 20, 160, 160);
    input.radius = 40;
    const QImage out = CollageRenderer::render(input, QMap<int, QImage>{});
    expectPixel(out, QPoint(22, 22), canvasGrey, 2);   // cut corner
    expectPixel(out, QPoint(177, 177), canvasGrey, 2);
    expectPixel(out, QPoint(60, 22), Qt::white, 2);    // straight edge past the curve
    expectPixel(out, QPoint(40, 40), Qt::white, 2);
    // With radius 0 the very corner pixel is paper.
    input.radius = 0;
    expectPixel(CollageRenderer::render(input, QMap<int, QImage>{}), QPoint(20, 20), Qt::white, 2);
}

// Every pixel whose centre lies more than a pixel outside the rounded
// rectangle `rect` (device pixels) keeps the canvas colour; the ghost of a
// square corner shows on exactly these pixels where an edge falls between two.
static void expectCanvasOutsideCurve(const QImage& image, const QRectF& rect, double r, const QColor& canvas)
{
    int checked = 0, ghosts = 0;
    // Grown by two pixels so that pixels just outside the rectangle are examined too.
    const QRect around = rect.toAlignedRect().adjusted(-2, -2, 2, 2);
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const QPointF c(x + 0.5, y + 0.5);
            // The nearest point on the rectangle shrunk by r on every side. Its distance from a
            // pixel centre exceeds r + 1 only for pixels more than a pixel outside the rounded
            // shape.
            const QPointF nearest(std::clamp(c.x(), rect.left() + r, rect.right() - r),
                                  std::clamp(c.y(), rect.top() + r, rect.bottom() - r));
            if (std::hypot(c.x() - nearest.x(), c.y() - nearest.y()) <= r + 1)
                continue;
            ++checked;
            // Every miss counts as a ghost, but only the first three are reported to keep the log
            // short.
            if (!RenderTest::near(canvas, image.pixel(x, y), 2) && ghosts++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << QColor(image.pixel(x, y)).name().toStdString()
                              << " instead of the canvas " << canvas.name().toStdString();
        }
    }
    // Ensures the curve actually left some pixels to test.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(0, ghosts);
}

TEST(CollageRenderer, RoundedCornersAreCleanAtFractionalEdges)
{
    // A white photo on a near-black canvas shows the faintest ghost.
    const QColor dark(28, 28, 26);
    const QImage white = RenderTest::solid(QSize(40, 30), Qt::white);
    struct Case {
        const char* name;
        QRectF cell;         // collage pixels
        QTransform onDevice; // how the collage lies on the image drawn into
        CellFrame frame;
    };
    // Both cells have fractional edges. The second is drawn under a translate and a 0.61 scale so
    // that its corners land between device pixels.
    const Case cases[] = {
        {"framed cell", QRectF(10.7, 30.3, 170.45, 110.2), QTransform(), CellFrame::white},
        {"board, scaled", QRectF(20.4, 20.6, 250.3, 190.7), QTransform::fromTranslate(3.3, 2.7).scale(0.61, 0.61),
         CellFrame::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double radius = 24;
        QImage out(220, 180, QImage::Format_RGB32);
        out.fill(dark);
        {
            // The painter lives in its own block so that it finishes before the image is read.
            QPainter painter(&out);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setTransform(c.onDevice);
            CollageRenderer::drawCell(painter, c.cell, cell(c.frame), white, radius);
        }
        const QRectF onImage = c.onDevice.mapRect(c.cell);
        // The scale is uniform, so m11 converts the radius to device pixels.
        expectCanvasOutsideCurve(out, onImage, radius * c.onDevice.m11(), dark);
        expectPixel(out, onImage.center().toPoint(), Qt::white, 2);
    }
    // The saved file's render, an edge-to-edge photo.
    CollageRenderer::Input input = single(QSize(200, 170), cell());
    // Fractional inner edges give the full render the same corner test.
    input.inner = QRectF(20.4, 20.6, 150.3, 120.7);
    input.background = dark;
    input.radius = 24;
    expectCanvasOutsideCurve(CollageRenderer::render(input, QMap<int, QImage>{{0, white}}), input.inner, 24, dark);
}

TEST(CollageRenderer, OneCornerRadiusFromTheSmallestCell)
{
    // Cells of 600 x 1200 and 1200 x 1200: a tenth of 600 for every cell.
    const CollageNode node = CollageNode::split(CollageAxis::horizontal, 1.0 / 3, CollageNode::leaf(0),
                                                CollageNode::leaf(1));
    // The cells are 600 x 1200 and 1200 x 1200, so 0.1 of the smallest short side, 600, is 60. A
    // factor of 0 gives no rounding.
    EXPECT_DOUBLE_EQ(60, CollageRenderer::cornerRadius(node, QRectF(0, 0, 1800, 1200), 0, 0.1));
    EXPECT_DOUBLE_EQ(0, CollageRenderer::cornerRadius(node, QRectF(0, 0, 1800, 1200), 0, 0));
}

TEST(CollageRenderer, SizesWithoutAreaDrawNothing)
{
    // A zero or negative output side yields a null image.
    EXPECT_TRUE(CollageRenderer::render(single(QSize(0, 100), cell()), QMap<int, QImage>{}).isNull());
    EXPECT_TRUE(CollageRenderer::render(single(QSize(100, -4), cell()), QMap<int, QImage>{}).isNull());
    // A cell squeezed to nothing by the margins is skipped, not drawn inverted.
    CollageRenderer::Input input = single(QSize(100, 100), cell(CellFrame::white));
    // The negative inner size gives the cell no area, so only the canvas shows.
    input.inner = QRectF(60, 60, -20, -20);
    const QImage out = CollageRenderer::render(input, QMap<int, QImage>{{0, RenderTest::solid({9, 9}, red)}});
    expectPixel(out, QPoint(50, 50), canvasGrey, 2);
}

TEST(CollageRenderer, SlotsWithoutCellsStayEmpty)
{
    CollageRenderer::Input input = single(QSize(200, 100), cell(CellFrame::white));
    // The tree has two slots but the input keeps one cell, so slot 1 is drawn as empty canvas.
    input.node = CollageNode::chain(CollageAxis::horizontal, 0, 2);
    const QImage out = CollageRenderer::render(input, QMap<int, QImage>{});
    expectPixel(out, QPoint(50, 50), Qt::white, 2);
    expectPixel(out, QPoint(150, 50), canvasGrey, 2);
}

TEST(CollageRenderer, EachPhotoIsAskedForOnceAtItsDrawnSize)
{
    // Each 200 x 200 cell is filled by the 4:1 photo 200 high and so 800 wide, doubled by zoom 2.
    CollageRenderer::Input input = single(QSize(400, 200), cell());
    input.node = CollageNode::chain(CollageAxis::horizontal, 0, 2);
    PhotoItem wide;
    wide.width = 4000;
    wide.height = 1000;
    input.cells = {cell(), cell(CellFrame::none, {}, 2)};
    input.cells[0].photo = wide;
    input.cells[1].photo = wide;
    QList<std::pair<int, int>> asked;
    // The callback records each request and returns a null image; requests come once per slot, in
    // slot order.
    CollageRenderer::render(input, [&](int slot, int longSide) {
        asked.append({slot, longSide});
        return QImage();
    });
    // 200 x 200 cells: a 4:1 photo is drawn 800 wide, 1600 at zoom 2.
    EXPECT_EQ((QList<std::pair<int, int>>{{0, 800}, {1, 1600}}), asked);
}

TEST(CollageRenderer, FilmStripBasePerforationsAndPrint)
{
    // The last preset for three photos is the filmstrip.
    const CollagePreset strip = CollagePreset::all(3).last();
    ASSERT_TRUE(strip.film);
    // The two fractions are margin and gap, which the film output ignores in favour of its own
    // unit-based geometry.
    CollageOutput output = CollageOutput::make(strip.aspect, strip, 0.2, 0.2, FilmEdge{});
    CollageRenderer::Input input;
    input.size = output.size;
    input.node = strip.node;
    input.cells = {cell(), cell(), cell()};
    input.inner = output.inner;
    input.gap = output.gap;
    input.radius = output.radius(strip.node, 0.3);
    input.background = Qt::white;
    input.film = output.film;
    const QImage out = CollageRenderer::render(input, QMap<int, QImage>{{0, RenderTest::solid({30, 20}, red)},
                                                                      {1, RenderTest::solid({30, 20}, green)},
                                                                      {2, RenderTest::solid({30, 20}, blue)}});
    // The long side is 2400, and 2400 / (3 x 38/35) = 736.8 rounds to 737.
    ASSERT_EQ(QSize(2400, 737), out.size());
    // One film unit is the strip height over 35. The frames start at x = u and are 36u wide with
    // 2u between them.
    const double u = 737 / 35.0;
    // The base, whatever the background, between the frames and at the ends.
    expectPixel(out, QPoint(int(u * 0.5), int(u * 17)), FilmStripDecor::base(), 3);
    // 38u falls in the gap between the first and second frames.
    expectPixel(out, QPoint(int(u * 38), int(u * 17)), FilmStripDecor::base(), 3);
    // Square corners on the film strip.
    EXPECT_DOUBLE_EQ(0, input.radius);
    // Just inside the first frame's top-left corner, the photo already shows because the corner is
    // square.
    expectPixel(out, QPoint(int(u * 1 + 1), int(u * 5.5 + 1)), red, 8);
    // 60u lies inside the second frame, which spans 39u...75u.
    expectPixel(out, QPoint(int(u * 60), int(u * 17)), green, 3);

    // One row of holes along each edge: 24 on a strip 114 units long.
    for (double row : {1.85 + 1.397, 30.356 + 1.397}) {
        // Counts dark-to-bright transitions along a row through the perforations, one per hole.
        int holes = 0;
        bool inside = false;
        const int y = int(row * u);
        for (int x = 0; x < out.width(); ++x) {
            const bool bright = qGray(out.pixel(x, y)) > 200;
            holes += bright && !inside;
            inside = bright;
        }
        EXPECT_EQ(24, holes) << row;
    }
    // Edge print in the top rebate, in the warm ink.
    const QRect topNumber(int(u * 1.3), 0, int(u * 3), int(u * 1.6));
    // The number's ink is whatever differs from the base colour within the region.
    const QRect ink = RenderTest::inkBounds(out, topNumber, FilmStripDecor::base());
    EXPECT_FALSE(ink.isEmpty());
}

TEST(CollageOutput, SizesMarginsAndGaps)
{
    // all(3)[0] is h3, and all(9)[1] and [2] are the row and column for nine.
    const CollagePreset h3 = CollagePreset::all(3)[0];
    const CollagePreset row9 = CollagePreset::all(9)[1];
    const CollagePreset column9 = CollagePreset::all(9)[2];
    struct Case {
        double aspect;
        QSize size;
    };
    // The long side is 2400 and the other is 2400 scaled by the aspect and rounded. Tall outputs
    // never go narrower than 0.2 (480), so 0.2, the column of nine and 0 all give 480 x 2400. Wide
    // ones shrink down to 1, as 6.75 giving 356 and 1e9 giving 1 show, and NaN falls back to
    // square.
    const Case cases[] = {{1, {2400, 2400}},       {h3.aspect, {2400, 1920}},  {0.5625, {1350, 2400}},
                          {row9.aspect, {2400, 356}}, {column9.aspect, {480, 2400}}, {0.2, {480, 2400}},
                          {0.8, {1920, 2400}},     {std::nan(""), {2400, 2400}}, {0, {480, 2400}},
                          {1e9, {2400, 1}}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, CollageOutput::make(c.aspect, h3, 0, 0, FilmEdge{}).size) << c.aspect;

    const CollagePreset gallery = CollagePreset::all(3)[4];
    ASSERT_EQ("gallery", gallery.id);
    const CollageOutput framed = CollageOutput::make(1, gallery, 0.04, 0.01, FilmEdge{});
    // The margin adds the preset's extra to the argument: (0.04 + 0.1) x 2400 = 336 on each side,
    // and the gap is (0.01 + 0.06) x 2400 = 168.
    EXPECT_EQ(QRectF(336, 336, 2400 - 672, 2400 - 672), framed.inner);
    EXPECT_DOUBLE_EQ(2400 * 0.07, framed.gap);
    EXPECT_FALSE(framed.film);

    const CollagePreset strip = CollagePreset::all(3).last();
    FilmEdge edge;
    edge.startNumber = 3;
    // Despite margin and gap of 0.1, the film output keeps its fixed unit geometry, copies the
    // edge settings and has no corner radius.
    const CollageOutput film = CollageOutput::make(strip.aspect, strip, 0.1, 0.1, edge);
    const double u = 737 / 35.0;
    EXPECT_EQ(QSize(2400, 737), film.size);
    RenderTest::expectRect(QRectF(u, 5.5 * u, 2400 - 2 * u, 24 * u), film.inner, 1e-9);
    EXPECT_DOUBLE_EQ(2 * u, film.gap);
    EXPECT_EQ(edge, film.film);
    EXPECT_DOUBLE_EQ(0, film.radius(strip.node, 0.5));
}
