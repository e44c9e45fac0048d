/*
 * Tests where CompositionRenderer places the photo and text boxes and which fonts it picks, all
 * measured without drawing. The photo rectangle is checked per frame style: cinema gives a
 * letterbox band, simple and instant defer to FrameGeometry, and film gives a fixed gate. Text
 * boxes are checked for clamping, rotation, wrapping and scaling with the canvas. The helpers lay
 * text out with QTextLayout to see which families and advances Qt really uses, as opposed to what
 * the QFont asks for.
 */
#include "core/FrameGeometry.h"
#include "RenderTestSupport.h"

#include "imaging/render/CompositionRenderer.h"
#include "imaging/render/FilmLayout.h"
#include "imaging/render/FontFaces.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {

// Only the pixel size is set; photoRect reads just the aspect from it here, so the units do not
// matter.
PhotoItem photo(double width, double height)
{
    PhotoItem item;
    item.width = width;
    item.height = height;
    return item;
}

// Position and rotation keep the TextLayer defaults; tests set x, y and rotation themselves where
// they matter.
TextLayer layer(const QString& id, const QString& text, double size = 0.03)
{
    TextLayer l;
    l.id = id;
    l.text = text;
    l.visible = true;
    l.size = size;
    return l;
}


// The families QTextLayout actually picks for each run of `text`.
QStringList familiesUsed(const QFont& font, const QString& text)
{
    // beginLayout, createLine and endLayout must all run before glyphRuns returns anything; no
    // line width is set, so the text stays on one line.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the font's missing-glyph slot, so a zero here means the chosen family
        // cannot show that character.
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(0u, glyph) << "missing glyph in " << run.rawFont().familyName().toStdString();
        // One entry per glyph run, in run order, so text split across two fonts yields two names.
        families.append(run.rawFont().familyName());
    }
    return families;
}

// The advance of the character at `index` of `text` laid out in `font`.
double advanceAt(const QString& text, const QFont& font, int index)
{
    // Uses the same single-line layout as familiesUsed, so kerning and font fallback apply as they
    // do in real text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The advance is the cursor gap between index and index + 1; index + 1 must not pass the end
    // of the text.
    return line.cursorToX(index + 1) - line.cursorToX(index);
}

} // namespace

using RenderTest::expectRect;

TEST(CompositionLayout, CinemaBandIsAFullWidthLetterbox)
{
    FrameSettings settings;
    settings.style = FrameStyle::cinema;
    settings.scale = 0.3; // plays no part, nor do offsets and border
    settings.x = 0.4;
    settings.border = 0.04;
    // The band keeps a 2.39:1 aspect at full width: 1080 / 2.39 ≈ 451.88 tall, so its top is (1350
    // − 451.88) / 2 ≈ 449.06.
    const double h = 1080 / 2.39;
    expectRect(QRectF(0, (1350 - h) / 2, 1080, h), CompositionRenderer::photoRect(photo(6000, 4000), settings, {1080, 1350}));
    EXPECT_NEAR(449.06, CompositionRenderer::photoRect(photo(6000, 4000), settings, {1080, 1350}).y(), 0.005);
    // On 4000 × 1000 the band would be 4000 / 2.39 ≈ 1673.6 tall, so it is capped at the canvas
    // height.
    expectRect(QRectF(0, 0, 4000, 1000), CompositionRenderer::photoRect(photo(6000, 4000), settings, {4000, 1000}));
}

TEST(CompositionLayout, SimpleAndInstantPassTheBorderInPixelsOfTheShorterSide)
{
    for (FrameStyle style : {FrameStyle::simple, FrameStyle::instant}) {
        FrameSettings settings;
        settings.style = style;
        settings.scale = 0.9;
        settings.y = 0.05;
        settings.border = 0.006;
        const QSizeF canvas(1080, 1440);
        // The border passed on is a fraction of the shorter side: 0.006 × 1080 = 6.48 px.
        expectRect(FrameGeometry::photoRect({4000, 3000}, canvas, 0.9, 0, 0.05, false, false, 6.48),
                   CompositionRenderer::photoRect(photo(4000, 3000), settings, canvas));
        // 0.1 × 1080 would be 108 px; the cap of 0.04 × 1080 gives 43.2.
        settings.border = 0.1; // capped at 4 % of 1080
        expectRect(FrameGeometry::photoRect({4000, 3000}, canvas, 0.9, 0, 0.05, false, false, 43.2),
                   CompositionRenderer::photoRect(photo(4000, 3000), settings, canvas));
    }
}

TEST(CompositionLayout, FilmPhotoIsTheGate)
{
    FrameSettings settings;
    settings.style = FrameStyle::film;
    settings.scale = 1;
    // The 3600 × 2400 gate keeps the photo's 3:2 aspect and is centred: 120 + 1800 = 1920 and 550
    // + 1200 = 1750.
    expectRect(QRectF(120, 550, 3600, 2400), CompositionRenderer::photoRect(photo(6000, 4000), settings, {3840, 3500}));
}

TEST(CompositionLayout, FontWeightAndFacePerStyle)
{
    struct Case {
        const char* id;
        std::optional<QString> style;
        const char* family;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {"brand", std::nullopt, "Inter", QFont::DemiBold},
        {"brand", QStringLiteral("system"), "Inter", QFont::DemiBold},
        {"brand", QStringLiteral("mono"), "JetBrains Mono", QFont::Normal}, // mono is always regular
        {"brand", QStringLiteral("rounded"), "Quicksand", QFont::DemiBold},
        {"brand", QStringLiteral("serif"), "Noto Serif", QFont::DemiBold},
        {"brand", QStringLiteral("handwritten"), "Dancing Script", QFont::Normal},
        {"title", std::nullopt, "Inter", QFont::Normal},
        {"title", QStringLiteral("gothic"), "Inter", QFont::Normal}, // unknown names give the system face
        {"caption", QStringLiteral("serif"), "Noto Serif", QFont::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.style.value_or(QStringLiteral("-")).toStdString());
        TextLayer l = layer(QString::fromLatin1(c.id), QStringLiteral("x"), 0.025);
        l.fontStyle = c.style;
        const QFont font = CompositionRenderer::font(l, 1200);
        EXPECT_EQ(QString::fromLatin1(c.family), font.families().value(0));
        EXPECT_EQ(c.weight, font.weight());
        // 0.025 × 1200 = 30, so the point size is in canvas pixels rather than in real points.
        EXPECT_DOUBLE_EQ(30, font.pointSizeF()); // size x width, in canvas units
        EXPECT_EQ(QFont::PreferNoHinting, font.hintingPreference());
    }
}

TEST(CompositionLayout, EveryFaceShowsChineseWithItsChinesePartner)
{
    const QString chinese = QStringLiteral("我们终会抵达那片光");
    for (FontFaces::Face face : {FontFaces::Face::system, FontFaces::Face::rounded, FontFaces::Face::mono,
                                 FontFaces::Face::serif, FontFaces::Face::handwritten}) {
        const QStringList families = FontFaces::families(face);
        SCOPED_TRACE(families.join(QLatin1Char(',')).toStdString());
        // families() lists the Latin family first and its Chinese partner last.
        ASSERT_EQ(2, families.size()) << "a font package is missing";
        const QFont font = FontFaces::font(face, 40);
        // The whole Chinese string must come out as one run set in the partner, and the Latin word
        // as one run set in the primary face.
        EXPECT_EQ(QStringList{families.last()}, familiesUsed(font, chinese));
        EXPECT_EQ(QStringList{families.first()}, familiesUsed(font, QStringLiteral("Morning")));
        EXPECT_TRUE(QRawFont::fromFont(QFont(families.last())).supportsCharacter(QChar(0x5149))); // 光
    }
}

TEST(CompositionLayout, LatinPunctuationIsSetByTheLatinFace)
{
    // A CJK face gives ’ a full em, so "L’appareil" would read "L’ appareil".
    const QString text = QStringLiteral("L’appareil");
    const double size = 100;
    for (FontFaces::Face face : {FontFaces::Face::system, FontFaces::Face::rounded, FontFaces::Face::mono,
                                 FontFaces::Face::serif, FontFaces::Face::handwritten}) {
        QFont latin = FontFaces::font(face, size);
        SCOPED_TRACE(latin.families().join(QLatin1Char(',')).toStdString());
        // This first measure uses the full fallback list, so Qt may pick any family for the
        // apostrophe.
        const double apostrophe = advanceAt(text, latin, 1);
        // Keeping only the primary family gives a reference; equal advances show that the Latin
        // face already set the apostrophe.
        latin.setFamilies({latin.families().value(0)});
        EXPECT_NEAR(advanceAt(text, latin, 1), apostrophe, 0.01);
        if (face != FontFaces::Face::mono) { // every glyph of a monospaced face is as wide as a letter
            // Under 0.4 em shows the apostrophe did not get a CJK face's full-em advance.
            EXPECT_LT(apostrophe, 0.4 * size);
        }
    }
}

TEST(CompositionLayout, TextBoxIsClampedByItsRotatedExtent)
{
    const QSizeF canvas(1000, 800);
    TextLayer left = layer(QStringLiteral("title"), QStringLiteral("Edge"));
    left.x = 0;
    left.y = 0.5;
    const QRectF r = CompositionRenderer::textRect(left, canvas);
    EXPECT_GT(r.width(), r.height());
    // Clamping happens along x only; y stays at 0.5 × 800 = 400.
    EXPECT_NEAR(0, r.left(), 1e-9); // pushed right until it touches the left edge
    EXPECT_NEAR(400, r.center().y(), 1e-9);

    left.rotation = 90; // the height is now the horizontal half extent
    const QRectF turned = CompositionRenderer::textRect(left, canvas);
    EXPECT_NEAR(r.width(), turned.width(), 1e-9);
    // After a quarter turn the height is the horizontal extent, so the centre stops half a height
    // from the left edge.
    EXPECT_NEAR(turned.height() / 2, turned.center().x(), 1e-9);

    left.rotation = 45;
    const QRectF diagonal = CompositionRenderer::textRect(left, canvas);
    // At 45° the horizontal half extent is (w + h) · cos 45° / 2.
    const double half = (diagonal.width() + diagonal.height()) * std::sqrt(0.5) / 2;
    EXPECT_NEAR(half, diagonal.center().x(), 1e-9);

    TextLayer corner = layer(QStringLiteral("title"), QStringLiteral("Edge"));
    // Positions past 1 are clamped until the box touches the right and bottom edges.
    corner.x = 1.2;
    corner.y = 1.2;
    const QRectF pinned = CompositionRenderer::textRect(corner, canvas);
    EXPECT_NEAR(1000, pinned.right(), 1e-9);
    EXPECT_NEAR(800, pinned.bottom(), 1e-9);
}

TEST(CompositionLayout, ImageLayerBoxFollowsSizeAndAspect)
{
    const QSizeF canvas(1000, 1000);
    TextLayer logo = layer(QStringLiteral("watermark"), QStringLiteral("ignored text"), 0.02);
    logo.imageFile = QStringLiteral("logo.png");
    logo.imageAspect = 0; // counts as 0.1: ten times as tall as wide
    // At width 100 px, an aspect of 0.1 makes the box 1000 px tall, filling the canvas height, so
    // it sits at y 0.
    expectRect(QRectF(450, 0, 100, 1000), CompositionRenderer::textRect(logo, canvas));
    logo.imageAspect.reset(); // square
    logo.y = 0.06;
    // Square 100 × 100 centred at y 0.06 × 1000 = 60, so its top is 10.
    expectRect(QRectF(450, 10, 100, 100), CompositionRenderer::textRect(logo, canvas));
    logo.imageAspect = 2;
    // Aspect 2 halves the height to 50, so the top is 60 − 25 = 35.
    expectRect(QRectF(450, 35, 100, 50), CompositionRenderer::textRect(logo, canvas));

    // Wider than the canvas: the upper bound applies first, so it pins left.
    logo.size = 0.4;
    const QRectF wide = CompositionRenderer::textRect(logo, canvas);
    // Size 0.4 is twenty times 0.02, so the width goes from 100 to 2000.
    EXPECT_DOUBLE_EQ(2000, wide.width());
    EXPECT_DOUBLE_EQ(0, wide.left());
}

TEST(CompositionLayout, LongTextWrapsWithinTheBoxLimits)
{
    const QSizeF canvas(1000, 600);
    const TextLayer oneLine = layer(QStringLiteral("caption"), QStringLiteral("Morning"));
    // The height of a single line is the unit for the wrapped cases below.
    const double lineHeight = CompositionRenderer::textRect(oneLine, canvas).height();

    const TextLayer longText = layer(QStringLiteral("caption"),
                                     QStringLiteral("Morning mist over the ridge before the first light reaches the valley"));
    const QRectF wrapped = CompositionRenderer::textRect(longText, canvas);
    // 840 px is 0.84 of the canvas width; this sentence needs exactly two lines.
    EXPECT_LE(wrapped.width(), 840);
    EXPECT_GT(wrapped.width(), 500);
    EXPECT_NEAR(2 * lineHeight, wrapped.height(), 0.5);

    const TextLayer chinese = layer(QStringLiteral("caption"), QString(60, QChar(0x5149)));
    const QRectF wrappedChinese = CompositionRenderer::textRect(chinese, canvas);
    EXPECT_LE(wrappedChinese.width(), 840); // no spaces: breaks between characters
    EXPECT_GT(wrappedChinese.height(), lineHeight * 1.5);

    // At most 0.3 H tall: lines beyond it are dropped.
    const TextLayer tall = layer(QStringLiteral("caption"), QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
    // 0.3 × 600 = 180 px; the eight lines would be taller, so some are dropped, but the box still
    // comes within 1.5 lines of the cap.
    EXPECT_LE(CompositionRenderer::textRect(tall, canvas).height(), 180);
    EXPECT_GT(CompositionRenderer::textRect(tall, canvas).height(), 180 - lineHeight * 1.5);

    const TextLayer twoLines = layer(QStringLiteral("caption"), QStringLiteral("Morning\nMist"));
    EXPECT_NEAR(2 * lineHeight, CompositionRenderer::textRect(twoLines, canvas).height(), 0.5);
}

TEST(CompositionLayout, TextBoxScalesExactlyWithTheCanvas)
{
    // The same settings must give the same picture at any size: a 46-pixel
    // thumbnail wraps and places text as the full-size export does.
    TextLayer text = layer(QStringLiteral("title"),
                           QStringLiteral("山间晨雾 · 第一缕光 Morning mist over the ridge before dawn"), 0.04);
    text.x = 0.3;
    text.rotation = 12;
    const QRectF large = CompositionRenderer::textRect(text, {8000, 6000});
    for (double width : {46.0, 400.0, 1400.0}) {
        SCOPED_TRACE(width);
        // k maps the 8000 px layout to the smaller canvas, and the tolerance grows with the width
        // so it stays a relative error.
        const double k = width / 8000;
        const QRectF small = CompositionRenderer::textRect(text, {width, width * 0.75});
        expectRect(QRectF(large.x() * k, large.y() * k, large.width() * k, large.height() * k), small, 1e-6 * width);
    }
}
