#include "RenderTestSupport.h"

#include "core/FilmStockCatalog.h"
#include "imaging/render/FilmRenderer.h"
#include "imaging/render/FontFaces.h"
#include "imaging/render/TextBlock.h"
#include "support/TestSupport.h"

#include <cmath>

namespace {

QStringList texts(const FilmRenderer::EdgePrint& print)
{
    QStringList result;
    for (const FilmRenderer::EdgeText& t : print.texts)
        result.append(t.text);
    return result;
}

FilmOptions options(const QString& stock, FilmFormat format, int number = 1)
{
    FilmOptions film;
    film.stock = stock;
    film.format = format;
    film.number = number;
    return film;
}

} // namespace

TEST(FilmEdgePrint, DefaultThirtyFiveMillimetre)
{
    const FilmRenderer::EdgePrint print = FilmRenderer::edgePrint(FilmOptions{}, FilmFormat::mm35);
    EXPECT_EQ((QStringList{"1", "KODAK PORTRA 400", "1", "1A"}), texts(print));
    ASSERT_EQ(4, print.texts.size());
    EXPECT_EQ(QPointF(1.3, 0.18), print.texts[0].topLeft);
    EXPECT_DOUBLE_EQ(1.25, print.texts[0].size);
    EXPECT_EQ(QPointF(6.1, 0.2), print.texts[1].topLeft);
    EXPECT_EQ(QPointF(3, 35 - 1.4), print.texts[2].topLeft);
    EXPECT_EQ(QPointF(38.4 / 2 - 1.3, 35 - 1.4), print.texts[3].topLeft);
    ASSERT_EQ(2, print.arrows.size());
    EXPECT_EQ(QPolygonF({{4.62, 0.388}, {5.1, 0.7}, {4.62, 1.012}}), print.arrows[0]);
    EXPECT_EQ(QPolygonF({{38.4 - 4.48, 35 - 1.092}, {38.4 - 4, 35 - 0.78}, {38.4 - 4.48, 35 - 0.468}}), print.arrows[1]);
}

TEST(FilmEdgePrint, WhatEachCaseShows)
{
    struct Case {
        const char* what;
        FilmOptions film;
        FilmFormat format;
        QStringList texts;
        int arrows;
    };
    FilmOptions zero = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35, 0);
    FilmOptions negative = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35, -3);
    FilmOptions fifty = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35, 50);
    FilmOptions fiftyIlford = options(QStringLiteral("Ilford HP5 Plus 400"), FilmFormat::medium645, 50);
    FilmOptions spaces = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35);
    spaces.topLabel = QStringLiteral("   ");
    FilmOptions placeholder = spaces;
    placeholder.topLabel = FilmStockCatalog::placeholderMarking;
    FilmOptions unverified = options(QStringLiteral("Kodak Ektacolor Pro 160"), FilmFormat::mm35);
    FilmOptions custom = options(QStringLiteral("Homemade 100"), FilmFormat::mm35);
    FilmOptions eastman = options(QStringLiteral("Eastman Double-X"), FilmFormat::medium66);
    FilmOptions portra645 = options(QStringLiteral("Kodak Portra 400"), FilmFormat::medium645);
    FilmOptions portra645Last = options(QStringLiteral("Kodak Portra 400"), FilmFormat::medium645, 16);
    FilmOptions ilford66 = options(QStringLiteral("Ilford HP5 Plus 400"), FilmFormat::medium66, 5);
    FilmOptions unnumbered35 = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35);
    unnumbered35.showsNumber = false;
    unnumbered35.bottomLabel = QStringLiteral("LAB 7");
    FilmOptions unnumberedMedium = options(QStringLiteral("Ilford HP5 Plus 400"), FilmFormat::medium67);
    unnumberedMedium.showsNumber = false;
    FilmOptions labelled = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35, 12);
    labelled.bottomLabel = QStringLiteral("  胶片 24\n");
    // Printed on one line: a break is one space, a control character is not printed.
    FilmOptions broken = options(QStringLiteral("Kodak Portra 400"), FilmFormat::mm35, 12);
    broken.bottomLabel = QStringLiteral("LAB\r\n7\u0001\u2028B");
    const Case cases[] = {
        {"number 0", zero, FilmFormat::mm35, {"1", "KODAK PORTRA 400", "1", "1A"}, 2},
        {"number -3", negative, FilmFormat::mm35, {"1", "KODAK PORTRA 400", "1", "1A"}, 2},
        {"number 50 on 35 mm", fifty, FilmFormat::mm35, {"36", "KODAK PORTRA 400", "36", "36A"}, 2},
        {"number 50 on 645", fiftyIlford, FilmFormat::medium645, {"ILFORD HP5 PLUS", "16", "16", "120"}, 0},
        {"label of spaces", spaces, FilmFormat::mm35, {"1", "KODAK PORTRA 400", "1", "1A"}, 2},
        {"placeholder label", placeholder, FilmFormat::mm35, {"1", "KODAK PORTRA 400", "1", "1A"}, 2},
        {"unverified stock", unverified, FilmFormat::mm35, {"1", "1", "1A"}, 2},
        {"custom stock", custom, FilmFormat::mm35, {"1", "Homemade 100", "1", "1A"}, 2},
        {"Eastman stock on roll film", eastman, FilmFormat::medium66, {"Eastman Double-X", "41", "1", "120"}, 1},
        {"Portra on 645, first frame", portra645, FilmFormat::medium645, {"KODAK PORTRA 400", "41", "1", "120"}, 1},
        {"Portra on 645, last frame", portra645Last, FilmFormat::medium645, {"KODAK PORTRA 400", "56", "12", "120"}, 1},
        {"HP5 on 6x6", ilford66, FilmFormat::medium66, {"ILFORD HP5 PLUS", "5", "5", "120"}, 0},
        {"35 mm without numbers", unnumbered35, FilmFormat::mm35, {"KODAK PORTRA 400"}, 1},
        {"roll film without numbers", unnumberedMedium, FilmFormat::medium67, {"ILFORD HP5 PLUS", "120"}, 0},
        {"trimmed bottom label", labelled, FilmFormat::mm35, {"12", "KODAK PORTRA 400", "12", "胶片 24"}, 2},
        {"bottom label over lines", broken, FilmFormat::mm35, {"12", "KODAK PORTRA 400", "12", "LAB 7 B"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilmRenderer::EdgePrint print = FilmRenderer::edgePrint(c.film, c.format);
        EXPECT_EQ(c.texts, texts(print));
        EXPECT_EQ(c.arrows, print.arrows.size());
    }
}

TEST(FilmEdgePrint, LongLabelIsCutAndShrunkToItsPlace)
{
    FilmOptions film;
    film.bottomLabel = QString(60, QLatin1Char('W'));
    const FilmRenderer::EdgePrint print = FilmRenderer::edgePrint(film, FilmFormat::mm35);
    ASSERT_EQ(4, print.texts.size());
    const FilmRenderer::EdgeText& label = print.texts[3];
    EXPECT_EQ(QString(40, QLatin1Char('W')), label.text);
    EXPECT_LT(label.size, 1.1);
    const QFont font = FontFaces::font(FontFaces::Face::mono, label.size, QFont::DemiBold);
    EXPECT_NEAR(38.4 / 2 - 3, TextBlock(label.text, font).size().width(), 1e-6); // its maximum width
    EXPECT_DOUBLE_EQ(1.1, print.texts[1].size); // short texts keep their nominal size

    // User-perceived characters count, not code units.
    QString flags;
    for (int i = 0; i < 45; ++i)
        flags += QString::fromUcs4(U"\U0001F1EB\U0001F1F7"); // one flag: two code points, four units
    film.bottomLabel = flags;
    EXPECT_EQ(160, FilmRenderer::edgePrint(film, FilmFormat::mm35).texts[3].text.size());
}

TEST(FilmGate, OutlineWobblesAtMostEighteenMicrons)
{
    const QRectF rect(120, 550, 3600, 2400);
    const QPainterPath path = FilmRenderer::gate(rect, 100);
    EXPECT_EQ(4 * 48 + 1, path.elementCount()); // 192 points, closed
    const QRectF bounds = path.boundingRect();
    EXPECT_LE(bounds.left(), rect.left());
    EXPECT_GE(bounds.left(), rect.left() - 1.8);
    EXPECT_GE(bounds.right(), rect.right());
    EXPECT_LE(bounds.right(), rect.right() + 1.8);
    // The first point of each side, as the outline defines it.
    EXPECT_EQ(QPointF(rect.left(), rect.top()), QPointF(path.elementAt(0)));
    EXPECT_NEAR(rect.right() + std::sin(7.0) * 1.8, path.elementAt(48).x, 1e-9);
    EXPECT_NEAR(rect.top(), path.elementAt(48).y, 1e-9);
    EXPECT_NEAR(rect.top() + std::sin(13.0) * 1.8, path.elementAt(1).y, 1e-9);
}

namespace {

// A 35 mm frame on a canvas that the strip (38.4 x 35 mm) fills at
// `pixelsPerMillimetre` (at 100: landscape 3840 x 3500, portrait 3500 x 3840).
QImage filmFrame(bool light, bool perforations, QSize photoSize, std::optional<FilmFormat> format = std::nullopt,
                 double pixelsPerMillimetre = 100)
{
    FrameSettings settings;
    settings.style = FrameStyle::film;
    settings.scale = 1;
    FilmOptions film;
    film.light = light;
    film.perforations = perforations;
    film.format = format;
    settings.film = film;
    const bool portrait = photoSize.height() > photoSize.width();
    const QSize strip(int(std::lround(38.4 * pixelsPerMillimetre)), int(std::lround(35 * pixelsPerMillimetre)));
    return RenderTest::render(settings, portrait ? strip.transposed() : strip,
                              RenderTest::solid(photoSize, QColor(255, 0, 0)));
}

const QColor hole = QColor::fromRgbF(0.99f, 0.99f, 0.99f);
const QColor darkBase = QColor::fromRgbF(0.026f, 0.024f, 0.022f);
const QColor lightBase = QColor::fromRgbF(0.92f, 0.92f, 0.92f);

} // namespace

TEST(FilmDraw, PerforationHolesAndTheRebateBetweenThem)
{
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light base" : "dark base");
        const QColor base = light ? lightBase : darkBase;
        const QImage image = filmFrame(light, true, {600, 400});
        // First column: 158.45 to 356.55 px along; holes 185 to 464.4 and
        // 3035.6 to 3315 px across. The next column starts 475 px further.
        for (QPoint centre : {QPoint(257, 325), QPoint(257, 3175), QPoint(257 + 7 * 475, 325)})
            EXPECT_TRUE(RenderTest::near(hole, image.pixel(centre), 1));
        // Rebate between two holes, and beside the first one. Grain specks
        // (alpha 0.035) may touch a sample.
        for (QPoint rebate : {QPoint(495, 325), QPoint(100, 325), QPoint(495, 3175)})
            EXPECT_TRUE(RenderTest::near(base, image.pixel(rebate), 10));
        // Near the hole's rounded corner (radius 51 px) the outline and the base show.
        EXPECT_TRUE(RenderTest::near(base, image.pixel(160, 187), 10));
        // The photo fills the gate (120, 550) to (3720, 2950).
        EXPECT_TRUE(RenderTest::near(QColor(255, 0, 0), image.pixel(125, 555), 1));
        EXPECT_TRUE(RenderTest::near(base, image.pixel(115, 1500), 10));
        EXPECT_TRUE(RenderTest::near(base, image.pixel(1900, 2956), 10));
    }
}

TEST(FilmDraw, EveryPerforationShowsAtEverySize)
{
    // Eight holes along each edge, 4.75 mm apart, the row centred on the
    // 38.4 mm frame; their centres lie 3.247 mm in from either edge. Large
    // holes are copied from one drawn image, small ones filled as paths:
    // both ways must draw all sixteen.
    for (double scale : {100.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << scale << " px/mm");
        const QImage image = filmFrame(false, true, {600, 400}, std::nullopt, scale);
        for (int k = 0; k < 8; ++k) {
            const double along = ((38.4 - 33.25) / 2 + 4.75 * k) * scale;
            for (double across : {3.247, 35 - 3.247}) {
                const QPoint centre(int(along), int(across * scale));
                EXPECT_TRUE(RenderTest::near(hole, image.pixel(centre), 1)) << "hole " << k << " at " << across;
            }
        }
    }
}

TEST(FilmDraw, NoHolesWithoutPerforationsOrOnRollFilm)
{
    EXPECT_TRUE(RenderTest::near(darkBase, filmFrame(false, false, {600, 400}).pixel(257, 325), 10));
    // 6x7 strip (71.4 x 61.5 mm) on the 35 mm canvas: no holes anywhere along the edge.
    const QImage roll = filmFrame(false, true, {690, 560}, FilmFormat::medium67);
    for (int x = 60; x < 3840; x += 120)
        EXPECT_FALSE(RenderTest::near(hole, roll.pixel(x, 200), 40));
}

TEST(FilmDraw, PortraitStripRunsDownWithHolesAtItsSides)
{
    const QImage image = filmFrame(false, true, {400, 600});
    // The strip turned a quarter clockwise: its top edge is the canvas's right side.
    EXPECT_TRUE(RenderTest::near(hole, image.pixel(3175, 257), 1));
    EXPECT_TRUE(RenderTest::near(hole, image.pixel(325, 257), 1));
    EXPECT_TRUE(RenderTest::near(darkBase, image.pixel(3175, 495), 10));
    EXPECT_TRUE(RenderTest::near(QColor(255, 0, 0), image.pixel(1750, 1920), 1));
}

TEST(FilmDraw, TransparentPhotoShowsFilmBaseThrough)
{
    FrameSettings settings;
    settings.style = FrameStyle::film;
    settings.scale = 1;
    QImage clear(600, 400, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QImage image = RenderTest::render(settings, QSize(3840, 3500), clear);
    EXPECT_TRUE(RenderTest::near(darkBase, image.pixel(1920, 1750), 1));
}

namespace {

// The edge print's colour where it lies over `base`: dark film prints a warm
// orange at 92 % opacity, light film an opaque dark grey.
QColor edgeInk(bool light, const QColor& base)
{
    if (light)
        return QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    const double alpha = 0.92;
    const auto over = [&](double ink, double under) { return ink * alpha + under * (1 - alpha); };
    return QColor::fromRgbF(float(over(0.77, base.redF())), float(over(0.65, base.greenF())),
                            float(over(0.38, base.blueF())));
}

int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += RenderTest::near(colour, image.pixel(x, y), tolerance) ? 1 : 0;
    return count;
}

} // namespace

// The stock name "KODAK PORTRA 400" prints at (6.1, 0.2) mm, 1.25 mm high:
// 610...2000 px along and 20...145 px across at 100 px per millimetre.
TEST(FilmDraw, EdgePrintInItsColourOnDarkAndLightBase)
{
    const QRect stockName(610, 15, 1400, 140);
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light base" : "dark base");
        const QImage image = filmFrame(light, false, {600, 400});
        // Letter strokes are at least a few pixels wide: many pixels carry the full ink.
        EXPECT_GT(pixelsNear(image, stockName, edgeInk(light, light ? lightBase : darkBase), 6), 500);
    }
}

// Between the top edge print and the gate (1.6 to 5.3 mm across, holes off)
// only grain specks mark the base: each a little lighter on dark film and a
// little darker on light film (3.5 % of white or black).
TEST(FilmDraw, GrainSpecksMarkTheRebate)
{
    const QRect rebate(0, 200, 3840, 330);
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light base" : "dark base");
        const QColor base = light ? lightBase : darkBase;
        const QImage image = filmFrame(light, false, {600, 400});
        int specks = 0;
        int strays = 0;
        for (int y = rebate.top(); y <= rebate.bottom(); ++y) {
            for (int x = rebate.left(); x <= rebate.right(); ++x) {
                // Towards white on dark film, towards black on light film.
                const int shift = (light ? -1 : 1) * (qRed(image.pixel(x, y)) - base.red());
                if (shift < -1 || shift > 12)
                    ++strays;
                else if (shift >= 5) // a speck's fully covered pixels; its edges shift less
                    ++specks;
            }
        }
        EXPECT_GT(specks, 50);
        EXPECT_EQ(strays, 0);
    }
}
