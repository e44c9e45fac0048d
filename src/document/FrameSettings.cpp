/*
 * Supplies the standard text layers, works out a frame's aspect ratio and canvas size, repairs
 * layer lists, collects the library files a setting points at, and checks that its numbers are
 * finite. ratio feeds canvas. normalize appends missing standard layers, while dropUndefinedLayers
 * trims the list down to them. referencedFiles uses handwritingStrokesFile so that a handwriting
 * image's stroke file is counted with it.
 */
#include "document/FrameSettings.h"

#include "core/FilmFormat.h"
#include "core/FrameGeometry.h"
#include "document/LibraryCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// Standard layers start hidden and empty, centred horizontally, in a near-black ink. Only the id,
// vertical position and size differ between them.
TextLayer defaultLayer(const char* id, double y, double size)
{
    TextLayer layer;
    layer.id = QString::fromLatin1(id);
    layer.text = QString();
    layer.visible = false;
    layer.x = 0.5;
    layer.y = y;
    layer.size = size;
    layer.ink = Ink{0.05, 0.05, 0.05};
    return layer;
}

bool hasLayer(const QList<TextLayer>& layers, const QString& id)
{
    return std::any_of(layers.cbegin(), layers.cend(), [&](const TextLayer& l) { return l.id == id; });
}

// These overloads let isFinite test plain numbers, optionals (an absent value counts as finite)
// and each channel of an ink in the same way.
bool isFiniteValue(double v) { return std::isfinite(v); }
bool isFiniteValue(const std::optional<double>& v) { return !v || std::isfinite(*v); }
bool isFiniteValue(const Ink& ink) { return isFiniteValue(ink.r) && isFiniteValue(ink.g) && isFiniteValue(ink.b); }

} // namespace

const QList<TextLayer>& FrameSettings::defaultLayers()
{
    // Built once on first use and shared. This order is the order in which normalize appends
    // missing layers.
    static const QList<TextLayer> layers{
        defaultLayer("brand", 0.9, 0.028),     defaultLayer("model", 0.94, 0.02),
        defaultLayer("exif", 0.975, 0.015),    defaultLayer("watermark", 0.06, 0.028),
        defaultLayer("title", 0.85, 0.04),     defaultLayer("caption", 0.91, 0.024),
        defaultLayer("date", 0.955, 0.02),
    };
    return layers;
}

double FrameSettings::ratio(QSizeF photoSize) const
{
    switch (preset) {
    case CanvasPreset::red:
        return 0.75;
    case CanvasPreset::instagram:
        return 0.8;
    case CanvasPreset::square:
        return 1.0;
    case CanvasPreset::story:
        return 0.5625;
    case CanvasPreset::custom: {
        // A height below 1 (or not a number) would make the ratio explode:
        // the width term alone is used instead.
        double r = (customHeight >= 1) ? customWidth / customHeight : customWidth;
        // std::clamp would pass a NaN through unchanged, so it is mapped to the lower bound. A
        // width of 10 over a height of 1 clamps to 5, and a width of 3 over a height of 0.5 gives
        // 3.
        if (std::isnan(r))
            return 0.2;
        return std::clamp(r, 0.2, 5.0);
    }
    case CanvasPreset::original:
        break;
    }
    // Film frames take their ratio from the film strip oriented to the photo, using 35 mm when no
    // film options are set.
    if (style == FrameStyle::film) {
        const FilmFormat format = film ? film->effectiveFormat() : FilmFormat::mm35;
        const QSizeF strip = FilmFrame::orientedSize(format, photoSize);
        return strip.width() / strip.height();
    }
    // The height is floored at 1 so that an empty photo size never divides by zero.
    return photoSize.width() / std::max(photoSize.height(), 1.0);
}

QSizeF FrameSettings::canvas(QSizeF photoSize, double longEdge) const
{
    return FrameGeometry::canvas(ratio(photoSize), longEdge, preset == CanvasPreset::original);
}

void FrameSettings::normalize()
{
    // Existing layers keep their place and content. Only missing standard ids are appended, so a
    // second call changes nothing.
    for (const TextLayer& standard : defaultLayers()) {
        if (!hasLayer(layers, standard.id))
            layers.append(standard);
    }
}

void FrameSettings::dropUndefinedLayers()
{
    // Keeps the first layer of each standard id in its existing order and drops unknown ids and
    // later duplicates. The loop stops early once every standard id has been kept.
    QList<TextLayer> kept;
    for (const TextLayer& layer : layers) {
        if (kept.size() == defaultLayers().size())
            break;
        if (hasLayer(defaultLayers(), layer.id) && !hasLayer(kept, layer.id))
            kept.append(layer);
    }
    layers = std::move(kept);
}

QSet<QString> FrameSettings::referencedFiles() const
{
    QSet<QString> files;
    if (backgroundFile)
        files.insert(*backgroundFile);
    if (handwritingFile) {
        files.insert(*handwritingFile);
        // The strokes file beside a handwriting image is retained with it, but only when the image
        // name has the library form.
        if (const std::optional<QString> strokes = handwritingStrokesFile(*handwritingFile))
            files.insert(*strokes);
    }
    for (const TextLayer& layer : layers) {
        if (layer.imageFile)
            files.insert(*layer.imageFile);
    }
    return files;
}

std::optional<QString> FrameSettings::handwritingStrokesFile(const QString& handwritingFile)
{
    static const QString prefix = QStringLiteral("handwriting-");
    static const QString image = QStringLiteral(".png");
    // A name such as handwriting-X.png maps to handwriting-X.strokes only if it also passes
    // isLibraryName.
    if (!handwritingFile.startsWith(prefix) || !handwritingFile.endsWith(image)
        || !LibraryCleanup::isLibraryName(handwritingFile))
        return std::nullopt;
    return handwritingFile.chopped(image.size()) + QStringLiteral(".strokes");
}

bool FrameSettings::isFinite() const
{
    // A single NaN or infinity in any of these fields fails the whole value.
    if (!(isFiniteValue(customWidth) && isFiniteValue(customHeight) && isFiniteValue(scale) && isFiniteValue(x) && isFiniteValue(y)
          && isFiniteValue(color) && isFiniteValue(secondColor) && isFiniteValue(border) && isFiniteValue(borderColor)
          && isFiniteValue(handwritingAspect) && isFiniteValue(handwritingX) && isFiniteValue(handwritingY)
          && isFiniteValue(handwritingWidth)))
        return false;
    // Each layer's position, image aspect, size, ink and rotation must also be finite. An empty
    // layer list passes.
    return std::all_of(layers.cbegin(), layers.cend(), [](const TextLayer& l) {
        return isFiniteValue(l.x) && isFiniteValue(l.y) && isFiniteValue(l.imageAspect) && isFiniteValue(l.size)
               && isFiniteValue(l.ink) && isFiniteValue(l.rotation);
    });
}
