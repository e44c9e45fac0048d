/*
 * Tests BuiltInTemplate by comparing what make() builds with a value built independently.
 * editedSettings() moves every field away from its default, base() keeps only what every template
 * carries over, and the matching lambda in expectations() applies the template's own choices. The
 * table must list templates in the order of allCases(), because the first test compares the two by
 * index. Smaller tests cover titles in other languages, plain on defaults, the palette colour,
 * sample subtitles, absent film options and layer order.
 */
#include "document/BuiltInTemplate.h"
#include "support/TestSupport.h"

#include <functional>

namespace {

// Current settings of a photo that has been edited in every way a template
// should undo or keep.
FrameSettings editedSettings()
{
    // Every field differs from its default, so a template that forgets to reset one fails the
    // whole-value comparison.
    FrameSettings s;
    s.preset = CanvasPreset::instagram;
    s.customWidth = 5;
    s.customHeight = 7;
    s.scale = 0.5;
    s.x = 0.2;
    s.y = -0.3;
    s.lockX = true;
    s.lockY = true;
    s.background = Backdrop::image;
    s.color = Ink{0.3, 0.3, 0.9};
    s.secondColor = Ink{0.1, 0.1, 0.1};
    s.backgroundFile = QStringLiteral("bg.jpg");
    s.style = FrameStyle::instant;
    s.border = 0.03;
    s.borderColor = Ink{0.9, 0.1, 0.1};
    FilmOptions film;
    film.number = 9;
    film.format = FilmFormat::medium66;
    s.film = film;
    s.templateID = QStringLiteral("gear");
    s.handwritingFile = QStringLiteral("handwriting-a.png");
    s.handwritingAspect = 2;
    s.handwritingX = 0.1;
    s.handwritingY = 0.2;
    s.handwritingWidth = 0.3;
    // Runs over the default layers. Layer 3 then gets a logo image, and an eighth layer with id
    // extra is appended, which every template must drop.
    for (int i = 0; i < s.layers.size(); ++i) {
        TextLayer& l = s.layers[i];
        l.text = QStringLiteral("text %1").arg(i);
        l.visible = true;
        l.x = 0.1;
        l.y = 0.2;
        l.size = 0.09;
        l.ink = Ink{0.5, 0.5, 0.5};
        l.rotation = 45;
        l.fontStyle = QStringLiteral("mono");
    }
    s.layers[3].imageFile = QStringLiteral("logo.png");
    s.layers[3].imageAspect = 2.5;
    TextLayer extra;
    extra.id = QStringLiteral("extra");
    s.layers.append(extra);
    return s;
}

// What every template starts from: defaults, with the canvas choice, the
// film options and the layer texts and logo of the input.
FrameSettings base(const FrameSettings& from, const char* id)
{
    // Everything not copied here returns to its default: scale, position, locks, colours,
    // background, border, style, handwriting, and each layer's visibility, placement, ink,
    // rotation and font.
    FrameSettings s;
    s.preset = from.preset;
    s.customWidth = from.customWidth;
    s.customHeight = from.customHeight;
    s.film = from.film;
    s.templateID = QString::fromLatin1(id);
    // Only the first seven layers are carried over, by position, so from must have at least seven.
    for (int i = 0; i < 7; ++i) {
        s.layers[i].text = from.layers[i].text;
        s.layers[i].imageFile = from.layers[i].imageFile;
        s.layers[i].imageAspect = from.layers[i].imageAspect;
    }
    return s;
}

const Ink white{1, 1, 1};
const Ink nearBlack{0.05, 0.05, 0.05};

// One built-in template: its id, its English title, and the edits that turn base() into what
// make() must return.
struct Expectation {
    const char* id;
    const char* en;
    std::function<void(FrameSettings&)> apply;
};

void frame(FrameSettings& s, double scale, double x, double y)
{
    s.scale = scale;
    s.x = x;
    s.y = y;
}

// Replaces the canvas choice copied from the input with a custom 16 by 9 canvas, much as full and
// film replace it with original.
void cinemaFrame(FrameSettings& s)
{
    s.preset = CanvasPreset::custom;
    s.customWidth = 16;
    s.customHeight = 9;
    s.scale = 1.0;
    s.color = nearBlack;
    s.style = FrameStyle::cinema;
    s.border = 0;
}

// Centres the layer horizontally, removes any rotation and draws it in white in the system font.
void whiteSubtitle(TextLayer& l, bool visible, double y, double size)
{
    l.visible = visible;
    l.x = 0.5;
    l.y = y;
    l.size = size;
    l.ink = white;
    l.rotation.reset();
    l.fontStyle = QStringLiteral("system");
}

const std::vector<Expectation>& expectations()
{
    // In the order of BuiltInTemplate::allCases(). plain edits nothing, so its result is base()
    // itself. The cinema sample subtitles never show here, because editedSettings() already gives
    // layers 4 and 5 text.
    static const std::vector<Expectation> table{
        {"plain", "Pure", [](FrameSettings&) {}},
        {"full", "No border", [](FrameSettings& s) { s.preset = CanvasPreset::original; s.scale = 1.0; s.border = 0; }},
        {"caption", "Story", [](FrameSettings& s) {
             frame(s, 0.76, 0, -0.065);
             s.layers[4].visible = true;
             s.layers[5].visible = true;
         }},
        {"signature", "Signature", [](FrameSettings& s) {
             frame(s, 0.82, 0, -0.025);
             s.layers[4].visible = true;
             s.layers[4].x = 0.72;
             s.layers[4].y = 0.93;
             s.layers[4].size = 0.023;
         }},
        {"sky", "Sky", [](FrameSettings& s) {
             frame(s, 0.6, 0, 0.15);
             s.layers[4].visible = true;
             s.layers[4].y = 0.18;
             s.layers[4].fontStyle = QStringLiteral("serif");
         }},
        {"ground", "Space", [](FrameSettings& s) {
             frame(s, 0.6, 0, -0.15);
             s.layers[4].visible = true;
             s.layers[4].y = 0.8;
             s.layers[4].fontStyle = QStringLiteral("serif");
         }},
        {"side", "Side note", [](FrameSettings& s) {
             frame(s, 0.7, -0.06, 0);
             s.layers[4].visible = true;
             s.layers[4].x = 0.91;
             s.layers[4].y = 0.5;
             s.layers[4].rotation = 90;
             s.layers[4].fontStyle = QStringLiteral("serif");
         }},
        {"gallery", "Gallery", [](FrameSettings& s) {
             frame(s, 0.76, 0, -0.065);
             s.layers[4].visible = true;
             s.layers[4].x = 0.27;
             s.layers[4].y = 0.89;
             s.layers[4].size = 0.027;
             s.layers[5].visible = true;
             s.layers[5].x = 0.72;
             s.layers[5].y = 0.89;
             s.layers[5].size = 0.021;
         }},
        {"gear", "Camera", [](FrameSettings& s) {
             frame(s, 0.76, 0, -0.06);
             s.layers[0].visible = s.layers[1].visible = s.layers[2].visible = true;
         }},
        {"instant", "Instant", [](FrameSettings& s) {
             frame(s, 0.82, 0, -0.05);
             s.style = FrameStyle::instant;
             s.border = 0;
             s.layers[4].visible = true;
             s.layers[4].y = 0.88;
             s.layers[4].size = 0.028;
         }},
        {"film", "Film", [](FrameSettings& s) {
             s.preset = CanvasPreset::original;
             s.scale = 1.0;
             s.color = nearBlack;
             s.style = FrameStyle::film;
             s.border = 0;
         }},
        {"tone", "Color", [](FrameSettings& s) {
             s.scale = 0.76;
             s.color = Ink{0.78, 0.8, 0.78}; // empty palette
             s.border = 0.008;
             s.borderColor = white;
         }},
        {"cinema", "Cinema · bilingual", [](FrameSettings& s) {
             cinemaFrame(s);
             whiteSubtitle(s.layers[4], true, 0.785, 0.026);
             whiteSubtitle(s.layers[5], true, 0.835, 0.019);
         }},
        {"cinemaEN", "Cinema · English", [](FrameSettings& s) {
             cinemaFrame(s);
             // cinemaEN hides layer 4 and sets layer 5 alone at 0.81, larger than the bilingual
             // second line.
             whiteSubtitle(s.layers[4], false, 0.785, 0.026);
             whiteSubtitle(s.layers[5], true, 0.81, 0.024);
         }},
    };
    return table;
}

} // namespace

TEST(BuiltInTemplate, CasesIdsAndTitles)
{
    ScopedLanguage english(QStringLiteral("en"));
    const auto& cases = BuiltInTemplate::allCases();
    // Fourteen templates, one for each row of expectations().
    ASSERT_EQ(cases.size(), 14);
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].id(), QString::fromLatin1(expectations()[i].id));
        EXPECT_EQ(cases[i].title(), QString::fromUtf8(expectations()[i].en));
        EXPECT_EQ(BuiltInTemplate::fromId(cases[i].id()), cases[i]);
    }
    // Ids are case-sensitive, and the preset- form used by saved presets is not a built-in id.
    EXPECT_FALSE(BuiltInTemplate::fromId(QStringLiteral("Plain")));
    EXPECT_FALSE(BuiltInTemplate::fromId(QStringLiteral("preset-x")));

    ScopedLanguage chinese(QStringLiteral("zh"));
    EXPECT_EQ(BuiltInTemplate(BuiltInTemplate::cinema).title(), QStringLiteral("电影 · 双语"));
    // The language set last decides, even while the Chinese scope is still alive.
    ScopedLanguage french(QStringLiteral("fr"));
    EXPECT_EQ(BuiltInTemplate(BuiltInTemplate::side).title(), QStringLiteral("Aparté"));
}

TEST(BuiltInTemplate, EveryTemplateMakesItsTable)
{
    const FrameSettings from = editedSettings();
    for (const Expectation& e : expectations()) {
        SCOPED_TRACE(e.id);
        // Each table id must name a built-in template, because fromId's result is dereferenced.
        const BuiltInTemplate t = *BuiltInTemplate::fromId(QString::fromLatin1(e.id));
        FrameSettings expected = base(from, e.id);
        e.apply(expected);
        // The palette is empty, so tone keeps its fixed default colour.
        const FrameSettings made = t.make(from, {});
        EXPECT_TRUE(made == expected);
        EXPECT_EQ(made.layers.size(), 7); // layers beyond the seventh are dropped
        // Every template drops the handwriting and background files of the input.
        EXPECT_FALSE(made.handwritingFile);
        EXPECT_FALSE(made.backgroundFile);
    }
}

TEST(BuiltInTemplate, PlainOfDefaultsIsTheDefault)
{
    // Plain applied to defaults must give back the defaults, which requires the default templateID
    // to be plain.
    EXPECT_TRUE(BuiltInTemplate(BuiltInTemplate::plain).make(FrameSettings{}, {}) == FrameSettings{});
}

TEST(BuiltInTemplate, ToneTakesTheFirstPaletteColour)
{
    const QList<Ink> palette{{0.2, 0.4, 0.6}, {0.9, 0.9, 0.9}, {0, 0, 0}};
    // Given a palette, tone uses its first entry instead of the fixed colour used when the palette
    // is empty.
    EXPECT_EQ(BuiltInTemplate(BuiltInTemplate::tone).make(FrameSettings{}, palette).color, palette[0]);
}

TEST(BuiltInTemplate, CinemaSampleSubtitlesOnlyWhenEmpty)
{
    const FrameSettings empty;
    for (auto c : {BuiltInTemplate::cinema, BuiltInTemplate::cinemaEN}) {
        // Both cinema templates fill empty layers 4 and 5 with the same Chinese and English sample
        // lines.
        const FrameSettings made = BuiltInTemplate(c).make(empty, {});
        EXPECT_EQ(made.layers[4].text, QStringLiteral("我们终会抵达那片光。"));
        EXPECT_EQ(made.layers[5].text, QStringLiteral("We'll reach that light, eventually."));
    }
    FrameSettings withTexts;
    withTexts.layers[4].text = QStringLiteral("A title");
    withTexts.layers[5].text = QStringLiteral("A caption");
    // Texts already present are kept instead of the samples.
    const FrameSettings made = BuiltInTemplate(BuiltInTemplate::cinema).make(withTexts, {});
    EXPECT_EQ(made.layers[4].text, QStringLiteral("A title"));
    EXPECT_EQ(made.layers[5].text, QStringLiteral("A caption"));
    // Other templates never invent text.
    EXPECT_TRUE(BuiltInTemplate(BuiltInTemplate::caption).make(empty, {}).layers[4].text.isEmpty());
}

TEST(BuiltInTemplate, FilmKeepsAbsentFilmOptionsAbsent)
{
    // The film style is set, but absent film options stay absent rather than becoming default
    // options.
    const FrameSettings made = BuiltInTemplate(BuiltInTemplate::film).make(FrameSettings{}, {});
    EXPECT_FALSE(made.film);
    EXPECT_EQ(made.preset, CanvasPreset::original);
}

TEST(BuiltInTemplate, MissingLayersAreAddedBeforeTextsAreTakenByPosition)
{
    FrameSettings s;
    TextLayer caption = FrameSettings::defaultLayers()[5];
    caption.text = QStringLiteral("my caption");
    TextLayer brand = FrameSettings::defaultLayers()[0];
    brand.text = QStringLiteral("Canon");
    s.layers = {caption, brand}; // normalized: caption, brand, model, exif, watermark, title, date
    // The input is first completed with the missing default layers, giving the order noted above.
    // Texts are then laid by position over the default order: the brand layer at 0 receives "my
    // caption", position 1 gets "Canon", and position 5, which held the added title, stays empty.
    const FrameSettings made = BuiltInTemplate(BuiltInTemplate::plain).make(s, {});
    EXPECT_EQ(made.layers[0].id, QStringLiteral("brand"));
    EXPECT_EQ(made.layers[0].text, QStringLiteral("my caption"));
    EXPECT_EQ(made.layers[1].text, QStringLiteral("Canon"));
    EXPECT_TRUE(made.layers[5].text.isEmpty());
}
