#include "document/BuiltInTemplate.h"

#include "document/AppLanguage.h"

#include <QHash>

namespace {

const char* const ids[] = {"plain", "full",    "caption", "signature", "sky",  "ground", "side",
                           "gallery", "gear",  "instant", "film",      "tone", "cinema", "cinemaEN"};

struct Titles {
    const char* zh;
    const char* en;
    const char* fr;
};

const Titles titles[] = {
    {"素白", "Pure", "Pur"},
    {"无边框", "No border", "Sans bord"},
    {"题记", "Story", "Récit"},
    {"落款", "Signature", "Signature"},
    {"天光", "Sky", "Ciel"},
    {"地白", "Space", "Espace"},
    {"侧记", "Side note", "Aparté"},
    {"展签", "Gallery", "Galerie"},
    {"器物", "Camera", "Appareil"},
    {"拍立得", "Instant", "Instantané"},
    {"胶片", "Film", "Film"},
    {"映色", "Color", "Couleur"},
    {"电影 · 双语", "Cinema · bilingual", "Cinéma · bilingue"},
    {"电影 · 英文", "Cinema · English", "Cinéma · anglais"},
};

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

} // namespace

QString BuiltInTemplate::id() const
{
    return QString::fromLatin1(ids[value_]);
}

QString BuiltInTemplate::title() const
{
    const Titles& t = titles[value_];
    return AppLanguage::text(t.zh, t.en, t.fr);
}

FrameSettings BuiltInTemplate::make(const FrameSettings& from, const QList<Ink>& palette) const
{
    FrameSettings s = baseFrom(from, id());
    switch (value_) {
    case plain:
        break;
    case full:
        s.preset = CanvasPreset::original;
        s.scale = 1.0;
        s.border = 0;
        break;
    case caption:
        placement(s, 0.76, 0, -0.065);
        layer(s, LayerIndex::title).visible = true;
        layer(s, LayerIndex::caption).visible = true;
        break;
    case signature: {
        placement(s, 0.82, 0, -0.025);
        show(layer(s, LayerIndex::title), 0.72, 0.93, 0.023);
        break;
    }
    case sky: {
        placement(s, 0.6, 0, 0.15);
        TextLayer& title = layer(s, LayerIndex::title);
        title.visible = true;
        title.y = 0.18;
        title.fontStyle = QStringLiteral("serif");
        break;
    }
    case ground: {
        placement(s, 0.6, 0, -0.15);
        TextLayer& title = layer(s, LayerIndex::title);
        title.visible = true;
        title.y = 0.8;
        title.fontStyle = QStringLiteral("serif");
        break;
    }
    case side: {
        placement(s, 0.7, -0.06, 0);
        TextLayer& title = layer(s, LayerIndex::title);
        title.visible = true;
        title.x = 0.91;
        title.y = 0.5;
        title.rotation = 90;
        title.fontStyle = QStringLiteral("serif");
        break;
    }
    case gallery:
        placement(s, 0.76, 0, -0.065);
        show(layer(s, LayerIndex::title), 0.27, 0.89, 0.027);
        show(layer(s, LayerIndex::caption), 0.72, 0.89, 0.021);
        break;
    case gear:
        placement(s, 0.76, 0, -0.06);
        layer(s, LayerIndex::brand).visible = true;
        layer(s, LayerIndex::model).visible = true;
        layer(s, LayerIndex::exif).visible = true;
        break;
    case instant: {
        placement(s, 0.82, 0, -0.05);
        s.style = FrameStyle::instant;
        s.border = 0;
        TextLayer& title = layer(s, LayerIndex::title);
        title.visible = true;
        title.y = 0.88;
        title.size = 0.028;
        break;
    }
    case film:
        s.preset = CanvasPreset::original;
        s.scale = 1.0;
        s.color = nearBlack;
        s.style = FrameStyle::film;
        s.border = 0;
        break;
    case tone:
        s.scale = 0.76;
        s.color = palette.isEmpty() ? Ink{0.78, 0.8, 0.78} : palette.first();
        s.border = 0.008;
        s.borderColor = white;
        break;
    case cinema:
        cinemaFrame(s);
        subtitle(layer(s, LayerIndex::title), true, 0.785, 0.026);
        subtitle(layer(s, LayerIndex::caption), true, 0.835, 0.019);
        sampleSubtitles(s);
        break;
    case cinemaEN:
        cinemaFrame(s);
        subtitle(layer(s, LayerIndex::title), false, 0.785, 0.026);
        subtitle(layer(s, LayerIndex::caption), true, 0.81, 0.024);
        sampleSubtitles(s);
        break;
    }
    return s;
}

const QList<BuiltInTemplate>& BuiltInTemplate::allCases()
{
    static const QList<BuiltInTemplate> cases{plain,   full,  caption, signature, sky,
                                              ground,  side,  gallery, gear,      instant,
                                              film,    tone,  cinema,  cinemaEN};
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
