#include "document/BuiltInTemplate.h"

#include "document/AppLanguage.h"

#include <QHash>

#include <iterator>

namespace {

const Ink white{1, 1, 1};
const Ink nearBlack{0.05, 0.05, 0.05};

// The template's base: placement, background, border and signature reset;
// canvas choice and film options kept; every layer back to its default with
// only its text and image carried over by position.
FrameSettings baseFrom(const FrameSettings& from, const QString& id)
{
    FrameSettings source = from;
    source.normalize();

    FrameSettings result; // every field at its default
    result.preset = source.preset;
    result.customWidth = source.customWidth;
    result.customHeight = source.customHeight;
    result.film = source.film;
    result.templateID = id;
    result.layers = FrameSettings::defaultLayers();
    for (int i = 0; i < result.layers.size(); ++i) {
        result.layers[i].text = source.layers[i].text;
        result.layers[i].imageFile = source.layers[i].imageFile;
        result.layers[i].imageAspect = source.layers[i].imageAspect;
    }
    return result;
}

void placement(FrameSettings& s, double scale, double x, double y)
{
    s.scale = scale;
    s.x = x;
    s.y = y;
}

TextLayer& layer(FrameSettings& s, int index) { return s.layers[index]; }

void show(TextLayer& l, double x, double y, double size)
{
    l.visible = true;
    l.x = x;
    l.y = y;
    l.size = size;
}

// White, upright system-face subtitle of the cinema templates.
void subtitle(TextLayer& l, bool visible, double y, double size)
{
    l.visible = visible;
    l.x = 0.5;
    l.y = y;
    l.size = size;
    l.ink = white;
    l.rotation.reset();
    l.fontStyle = QStringLiteral("system");
}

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

void sampleSubtitles(FrameSettings& s)
{
    TextLayer& title = layer(s, LayerIndex::title);
    if (title.text.isEmpty())
        title.text = QStringLiteral("我们终会抵达那片光。");
    TextLayer& caption = layer(s, LayerIndex::caption);
    if (caption.text.isEmpty())
        caption.text = QStringLiteral("We'll reach that light, eventually.");
}

// What a template changes on top of its base (see baseFrom).
using Shape = void (*)(FrameSettings& s, const QList<Ink>& palette);

// Every template, in the order of BuiltInTemplate::Case and of the gallery.
// Ids are stored in sessions and saved styles: never change one.
struct Entry {
    BuiltInTemplate::Case value;
    const char* id;
    AppLanguage::Texts title;
    Shape shape;
};

constexpr Entry templates[] = {
    {BuiltInTemplate::plain, "plain", {"素白", "Pure", "Pur"}, [](FrameSettings&, const QList<Ink>&) {}},
    {BuiltInTemplate::full, "full", {"无边框", "No border", "Sans bord"},
     [](FrameSettings& s, const QList<Ink>&) {
         s.preset = CanvasPreset::original;
         s.scale = 1.0;
         s.border = 0;
     }},
    {BuiltInTemplate::caption, "caption", {"题记", "Story", "Récit"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.76, 0, -0.065);
         layer(s, LayerIndex::title).visible = true;
         layer(s, LayerIndex::caption).visible = true;
     }},
    {BuiltInTemplate::signature, "signature", {"落款", "Signature", "Signature"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.82, 0, -0.025);
         show(layer(s, LayerIndex::title), 0.72, 0.93, 0.023);
     }},
    {BuiltInTemplate::sky, "sky", {"天光", "Sky", "Ciel"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.6, 0, 0.15);
         TextLayer& title = layer(s, LayerIndex::title);
         title.visible = true;
         title.y = 0.18;
         title.fontStyle = QStringLiteral("serif");
     }},
    {BuiltInTemplate::ground, "ground", {"地白", "Space", "Espace"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.6, 0, -0.15);
         TextLayer& title = layer(s, LayerIndex::title);
         title.visible = true;
         title.y = 0.8;
         title.fontStyle = QStringLiteral("serif");
     }},
    {BuiltInTemplate::side, "side", {"侧记", "Side note", "Aparté"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.7, -0.06, 0);
         TextLayer& title = layer(s, LayerIndex::title);
         title.visible = true;
         title.x = 0.91;
         title.y = 0.5;
         title.rotation = 90;
         title.fontStyle = QStringLiteral("serif");
     }},
    {BuiltInTemplate::gallery, "gallery", {"展签", "Gallery", "Galerie"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.76, 0, -0.065);
         show(layer(s, LayerIndex::title), 0.27, 0.89, 0.027);
         show(layer(s, LayerIndex::caption), 0.72, 0.89, 0.021);
     }},
    {BuiltInTemplate::gear, "gear", {"器物", "Camera", "Appareil"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.76, 0, -0.06);
         layer(s, LayerIndex::brand).visible = true;
         layer(s, LayerIndex::model).visible = true;
         layer(s, LayerIndex::exif).visible = true;
     }},
    {BuiltInTemplate::instant, "instant", {"拍立得", "Instant", "Instantané"},
     [](FrameSettings& s, const QList<Ink>&) {
         placement(s, 0.82, 0, -0.05);
         s.style = FrameStyle::instant;
         s.border = 0;
         TextLayer& title = layer(s, LayerIndex::title);
         title.visible = true;
         title.y = 0.88;
         title.size = 0.028;
     }},
    {BuiltInTemplate::film, "film", {"胶片", "Film", "Film"},
     [](FrameSettings& s, const QList<Ink>&) {
         s.preset = CanvasPreset::original;
         s.scale = 1.0;
         s.color = nearBlack;
         s.style = FrameStyle::film;
         s.border = 0;
     }},
    {BuiltInTemplate::tone, "tone", {"映色", "Color", "Couleur"},
     [](FrameSettings& s, const QList<Ink>& palette) {
         s.scale = 0.76;
         s.color = palette.isEmpty() ? Ink{0.78, 0.8, 0.78} : palette.first();
         s.border = 0.008;
         s.borderColor = white;
     }},
    {BuiltInTemplate::cinema, "cinema", {"电影 · 双语", "Cinema · bilingual", "Cinéma · bilingue"},
     [](FrameSettings& s, const QList<Ink>&) {
         cinemaFrame(s);
         subtitle(layer(s, LayerIndex::title), true, 0.785, 0.026);
         subtitle(layer(s, LayerIndex::caption), true, 0.835, 0.019);
         sampleSubtitles(s);
     }},
    {BuiltInTemplate::cinemaEN, "cinemaEN", {"电影 · 英文", "Cinema · English", "Cinéma · anglais"},
     [](FrameSettings& s, const QList<Ink>&) {
         cinemaFrame(s);
         subtitle(layer(s, LayerIndex::title), false, 0.785, 0.026);
         subtitle(layer(s, LayerIndex::caption), true, 0.81, 0.024);
         sampleSubtitles(s);
     }},
};

// A case added to the enum without its row here, or a row out of order,
// stops the build.
constexpr bool rowsFollowTheEnum()
{
    for (size_t i = 0; i < std::size(templates); ++i) {
        if (templates[i].value != static_cast<int>(i))
            return false;
    }
    return true;
}
static_assert(std::size(templates) == BuiltInTemplate::caseCount);
static_assert(rowsFollowTheEnum());

const Entry& entry(BuiltInTemplate::Case value)
{
    return templates[value];
}

} // namespace

QString BuiltInTemplate::id() const
{
    return QString::fromLatin1(entry(value_).id);
}

QString BuiltInTemplate::title() const
{
    return entry(value_).title.text();
}

FrameSettings BuiltInTemplate::make(const FrameSettings& from, const QList<Ink>& palette) const
{
    FrameSettings s = baseFrom(from, id());
    entry(value_).shape(s, palette);
    return s;
}

const QList<BuiltInTemplate>& BuiltInTemplate::allCases()
{
    static const QList<BuiltInTemplate> cases = [] {
        QList<BuiltInTemplate> all;
        for (const Entry& e : templates)
            all << e.value;
        return all;
    }();
    return cases;
}

std::optional<BuiltInTemplate> BuiltInTemplate::fromId(const QString& id)
{
    for (BuiltInTemplate t : allCases()) {
        if (t.id() == id)
            return t;
    }
    return std::nullopt;
}

size_t qHash(BuiltInTemplate t, size_t seed)
{
    return qHash(t.id(), seed);
}
