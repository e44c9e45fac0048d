/*
 * Pins FrameSettings behaviour: the default fields and the seven default text layers, layer repair
 * through normalize and dropUndefinedLayers, the canvas ratio for each preset, equality field by
 * field, referenced files and finiteness, enum raw names and localized titles, and Ink built from
 * QColor. Two small helpers build layers from ids and read ids back, so each layer list is
 * compared as one ordered string list.
 */
#include "document/FrameSettings.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

namespace {

// Keeps list order, so a comparison checks both which layers exist and the order they are in.
QStringList ids(const QList<TextLayer>& layers)
{
    QStringList out;
    for (const TextLayer& l : layers)
        out << l.id;
    return out;
}

// Text derived from the id ("caption" gives "caption text") tells a stored layer apart from an
// appended default, whose text is empty.
TextLayer layerWithId(const QString& id)
{
    TextLayer l;
    l.id = id;
    l.text = id + QStringLiteral(" text");
    return l;
}

} // namespace

TEST(FrameSettings, DefaultsMatchTheTable)
{
    const FrameSettings s;
    EXPECT_EQ(s.preset, CanvasPreset::red);
    EXPECT_EQ(s.customWidth, 3);
    EXPECT_EQ(s.customHeight, 4);
    EXPECT_EQ(s.scale, 0.88);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_FALSE(s.lockX);
    EXPECT_FALSE(s.lockY);
    EXPECT_EQ(s.background, Backdrop::solid);
    EXPECT_EQ(s.color, (Ink{1, 1, 1}));
    EXPECT_EQ(s.secondColor, (Ink{0.76, 0.79, 0.84}));
    EXPECT_FALSE(s.backgroundFile);
    EXPECT_EQ(s.style, FrameStyle::simple);
    EXPECT_EQ(s.border, 0.006);
    EXPECT_EQ(s.borderColor, (Ink{0.05, 0.05, 0.05}));
    EXPECT_FALSE(s.film);
    EXPECT_EQ(s.templateID, QStringLiteral("plain"));
    EXPECT_FALSE(s.handwritingFile || s.handwritingAspect || s.handwritingX || s.handwritingY
                 || s.handwritingWidth);
    // The seven defaults come in this fixed order; later tests reach layers by index into it.
    EXPECT_EQ(ids(s.layers), (QStringList{"brand", "model", "exif", "watermark", "title", "caption", "date"}));
}

TEST(FrameSettings, DefaultLayersHaveTheirPositionsAndSizes)
{
    struct Row { double y, size; };
    // Rows follow the default layer order; watermark, fourth, is the only layer near the top at y
    // 0.06.
    const Row rows[] = {{0.9, 0.028}, {0.94, 0.02}, {0.975, 0.015}, {0.06, 0.028},
                        {0.85, 0.04}, {0.91, 0.024}, {0.955, 0.02}};
    const auto& layers = FrameSettings::defaultLayers();
    ASSERT_EQ(layers.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(layers[i].id.toStdString());
        EXPECT_EQ(layers[i].y, rows[i].y);
        EXPECT_EQ(layers[i].size, rows[i].size);
        EXPECT_EQ(layers[i].x, 0.5);
        EXPECT_TRUE(layers[i].text.isEmpty());
        EXPECT_FALSE(layers[i].visible);
        EXPECT_EQ(layers[i].ink, (Ink{0.05, 0.05, 0.05}));
        EXPECT_FALSE(layers[i].imageFile || layers[i].imageAspect || layers[i].rotation
                     || layers[i].fontStyle);
    }
}

TEST(FrameSettings, NormalizeAppendsOnlyMissingDefaults)
{
    FrameSettings s;
    s.layers = {layerWithId("caption"), layerWithId("brand")};
    // Stored layers keep their order and only missing default ids are appended after them, in
    // default order: caption, brand becomes caption, brand, model, exif, watermark, title, date.
    s.normalize();
    EXPECT_EQ(ids(s.layers), (QStringList{"caption", "brand", "model", "exif", "watermark", "title", "date"}));
    EXPECT_EQ(s.layers[0].text, QStringLiteral("caption text")); // kept values

    FrameSettings full;
    const FrameSettings before = full;
    full.normalize();
    // Settings that already hold every default layer come out unchanged.
    EXPECT_TRUE(full == before);

    FrameSettings empty;
    empty.layers.clear();
    empty.normalize();
    // An empty list is rebuilt into exactly the defaults.
    EXPECT_TRUE(empty.layers == FrameSettings::defaultLayers());

    FrameSettings extra;
    extra.layers.append(layerWithId("sticker"));
    // normalize neither removes an unknown id nor moves it, so sticker stays last behind the seven
    // defaults.
    extra.normalize();
    EXPECT_EQ(extra.layers.size(), 8);
    EXPECT_EQ(extra.layers[7].id, QStringLiteral("sticker"));
}

TEST(FrameSettings, DropUndefinedLayersKeepsTheFirstOfEachDefinedId)
{
    const auto layersOf = [](const QStringList& list) {
        QList<TextLayer> layers;
        for (const QString& id : list)
            layers.append(layerWithId(id));
        return layers;
    };
    QStringList thousands;
    // The ids cycle through the seven defaults, so each repeats about 714 times;
    // dropUndefinedLayers must reduce them to one of each, in the order first seen.
    for (int k = 0; k < 5000; ++k)
        thousands.append(FrameSettings::defaultLayers()[k % 7].id);
    const QStringList defaults = ids(FrameSettings::defaultLayers());
    struct Case {
        const char* name;
        QStringList stored;
        QStringList kept;
    };
    const Case cases[] = {
        {"the seven", defaults, defaults},
        {"five thousand repeats", thousands, defaults},
        {"unknown ids and repeats", {"caption", "sticker", "brand", "caption", "brand"}, {"caption", "brand"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        FrameSettings s;
        s.layers = layersOf(c.stored);
        // Marking the very first layer lets the check below confirm that the earliest entry of a
        // repeated id survives rather than a later one.
        if (!s.layers.isEmpty())
            s.layers.front().text = QStringLiteral("first"); // the first of an id is the one kept
        // In the mixed case, caption, sticker, brand, caption, brand loses sticker as undefined
        // and the later repeats, leaving caption, brand.
        s.dropUndefinedLayers();
        EXPECT_EQ(ids(s.layers), c.kept) << c.name;
        if (!s.layers.isEmpty()) {
            EXPECT_EQ(s.layers.front().text, QStringLiteral("first")) << c.name;
        }
    }
}

TEST(FrameSettings, RatioByPreset)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        CanvasPreset preset;
        double customWidth, customHeight;
        QSizeF photo;
        double expected;
    };
    // Presets give width over height: red 3:4 is 0.75, story 0.5625. Custom ratios are clamped to
    // between 0.2 and 5, so 30/2 becomes 5 and a NaN width becomes 0.2. A height of 0 or NaN acts
    // as 1: 0.5 over 0 gives 0.5. An original photo with zero height gives its width, 1234, rather
    // than infinity.
    const Case cases[] = {
        {"red", CanvasPreset::red, 3, 4, {4000, 3000}, 0.75},
        {"instagram", CanvasPreset::instagram, 3, 4, {4000, 3000}, 0.8},
        {"square", CanvasPreset::square, 3, 4, {4000, 3000}, 1.0},
        {"story", CanvasPreset::story, 3, 4, {4000, 3000}, 0.5625},
        {"custom 3:4", CanvasPreset::custom, 3, 4, {1, 1}, 0.75},
        {"custom clamped high", CanvasPreset::custom, 30, 2, {1, 1}, 5.0},
        {"custom height below one", CanvasPreset::custom, 0.5, 0, {1, 1}, 0.5},
        {"custom clamped low", CanvasPreset::custom, 0.05, 1, {1, 1}, 0.2},
        {"custom height NaN uses width", CanvasPreset::custom, 2, nan, {1, 1}, 2.0},
        {"custom NaN width", CanvasPreset::custom, nan, 4, {1, 1}, 0.2},
        {"original", CanvasPreset::original, 3, 4, {4000, 3000}, 4000.0 / 3000.0},
        {"original zero height", CanvasPreset::original, 3, 4, {1234, 0}, 1234.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSettings s;
        s.preset = c.preset;
        s.customWidth = c.customWidth;
        s.customHeight = c.customHeight;
        EXPECT_DOUBLE_EQ(s.ratio(c.photo), c.expected);
    }
}

TEST(FrameSettings, OriginalFilmRatioFollowsTheStrip)
{
    FrameSettings s;
    s.preset = CanvasPreset::original;
    s.style = FrameStyle::film;
    // No film options at all: 35 mm.
    EXPECT_DOUBLE_EQ(s.ratio({6000, 4000}), 38.4 / 35);
    EXPECT_DOUBLE_EQ(s.ratio({4000, 6000}), 35 / 38.4);
    s.film = FilmOptions{};
    s.film->format = FilmFormat::medium645;
    EXPECT_DOUBLE_EQ(s.ratio({6000, 4000}), 61.5 / 43.9);
    // Another preset keeps its own ratio under a film frame.
    s.preset = CanvasPreset::square;
    // The film frame only affects the original preset; square stays 1.0.
    EXPECT_DOUBLE_EQ(s.ratio({6000, 4000}), 1.0);
}

TEST(FrameSettings, EqualityIsFieldByField)
{
    FrameSettings a;
    FrameSettings b;
    EXPECT_TRUE(a == b);
    // The default layer's rotation is unset, so an explicit 0 makes the settings unequal.
    b.layers[2].rotation = 0; // absent versus 0
    EXPECT_FALSE(a == b);

    FrameSettings n;
    n.x = std::numeric_limits<double>::quiet_NaN();
    // Doubles are compared directly, so a NaN field makes settings unequal even to themselves.
    EXPECT_FALSE(n == n); // a non-number never equals anything

    FrameSettings c;
    c.film = FilmOptions{};
    EXPECT_FALSE(a == c); // absent versus default options
}

TEST(FrameSettings, ReferencedFilesAndFiniteness)
{
    FrameSettings s;
    s.backgroundFile = QStringLiteral("bg.jpg");
    s.handwritingFile = QStringLiteral("handwriting-x.png");
    s.layers[3].imageFile = QStringLiteral("logo.png");
    // Background, signature and layer image files are gathered into one set of names.
    EXPECT_EQ(s.referencedFiles(), (QSet<QString>{"bg.jpg", "handwriting-x.png", "logo.png"}));

    EXPECT_TRUE(s.isFinite());
    s.layers[4].rotation = std::numeric_limits<double>::infinity();
    // isFinite also checks the optional per-layer values, so an infinite rotation fails it.
    EXPECT_FALSE(s.isFinite());
}

TEST(FrameEnums, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(fromRawValue<CanvasPreset>("red"), CanvasPreset::red);
    EXPECT_FALSE(fromRawValue<CanvasPreset>("Red"));
    // The empty string is not a case name.
    EXPECT_FALSE(fromRawValue<CanvasPreset>(""));
    EXPECT_EQ(fromRawValue<Backdrop>("blur"), Backdrop::blur);
    EXPECT_FALSE(fromRawValue<Backdrop>("Blur"));
    EXPECT_EQ(fromRawValue<FrameStyle>("cinema"), FrameStyle::cinema);
    EXPECT_EQ(rawValue(CanvasPreset::custom), QStringLiteral("custom"));
    EXPECT_EQ(rawValue(FrameStyle::instant), QStringLiteral("instant"));

    const auto presets = allCases<CanvasPreset>();
    // allCases returns the six presets in declaration order, red first and custom last.
    ASSERT_EQ(presets.size(), 6u);
    EXPECT_EQ(presets.front(), CanvasPreset::red);
    EXPECT_EQ(presets.back(), CanvasPreset::custom);
}

TEST(FrameEnums, CanvasPresetTitlesFollowTheLanguage)
{
    {
        // Each block limits its language to one title lookup, so the next block starts from a
        // fresh language.
        ScopedLanguage language(QStringLiteral("zh"));
        EXPECT_EQ(title(CanvasPreset::square), QStringLiteral("方图 · 1:1"));
    }
    {
        ScopedLanguage language(QStringLiteral("fr"));
        EXPECT_EQ(title(CanvasPreset::custom), QStringLiteral("Ratio personnalisé"));
    }
    ScopedLanguage language(QStringLiteral("en"));
    EXPECT_EQ(title(CanvasPreset::original), QStringLiteral("Photo ratio"));
}

TEST(Ink, FromColorDropsAlpha)
{
    const Ink ink = Ink::fromColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.25f));
    EXPECT_DOUBLE_EQ(ink.r, 1.0);
    EXPECT_NEAR(ink.g, 0.5, 1e-4); // QColor keeps 16 bits per channel
    EXPECT_DOUBLE_EQ(ink.b, 0.0);
    // An invalid QColor gives black.
    EXPECT_EQ(Ink::fromColor(QColor()), (Ink{0, 0, 0}));
}
