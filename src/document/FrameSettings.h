#pragma once

#include "document/Backdrop.h"
#include "document/CanvasPreset.h"
#include "document/FilmOptions.h"
#include "document/FrameStyle.h"
#include "document/Ink.h"
#include "document/TextLayer.h"

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

// The complete look of one photo's frame. Every photo owns its own copy.
struct FrameSettings {
    CanvasPreset preset = CanvasPreset::red;
    double customWidth = 3;
    double customHeight = 4;
    double scale = 0.88;
    double x = 0;
    double y = 0;
    bool lockX = false;
    bool lockY = false;
    Backdrop background = Backdrop::solid;
    Ink color{1, 1, 1};
    Ink secondColor{0.76, 0.79, 0.84};
    std::optional<QString> backgroundFile;
    FrameStyle style = FrameStyle::simple;
    double border = 0.006;
    Ink borderColor{0.05, 0.05, 0.05};
    std::optional<FilmOptions> film;
    std::optional<QString> templateID = QStringLiteral("plain");
    std::optional<QString> handwritingFile;
    std::optional<double> handwritingAspect;
    std::optional<double> handwritingX;
    std::optional<double> handwritingY;
    std::optional<double> handwritingWidth;
    QList<TextLayer> layers = defaultLayers();

    // The seven default layers: brand, model, exif, watermark, title,
    // caption, date. Several features address them by these positions.
    static const QList<TextLayer>& defaultLayers();

    // Canvas width / height for a photo of the given pixel size.
    double ratio(QSizeF photoSize) const;

    // The canvas of that ratio whose longer side is `longEdge`, as the
    // editing canvas shows it: the original canvas keeps the photo's own
    // ratio, however wide; a chosen one keeps the canvas bounds.
    QSizeF canvas(QSizeF photoSize, double longEdge) const;

    // Appends every default layer whose id is missing; never reorders.
    void normalize();

    // Keeps the first layer of each default id, in their order, and drops
    // the rest (unknown ids, repeats): a value read from a file never holds
    // more layers than the frame defines, whatever the file lists.
    void dropUndefinedLayers();

    // The stored film options, or the defaults when there are none.
    FilmOptions filmOrDefault() const { return film.value_or(FilmOptions{}); }

    // Library file names these settings refer to (background, signature and
    // the strokes kept beside it, layer images).
    QSet<QString> referencedFiles() const;

    // The strokes kept beside a signature image "handwriting-<UUID>.png":
    // the same name ending in ".strokes", so they live and go with the image.
    // Nothing for any other name.
    static std::optional<QString> handwritingStrokesFile(const QString& handwritingFile);

    // False when any number is infinite or not a number: such a value
    // cannot be saved.
    bool isFinite() const;

    friend bool operator==(const FrameSettings&, const FrameSettings&) = default;
};

// Positions of the default layers in every settings value the system creates.
namespace LayerIndex {
inline constexpr int brand = 0;
inline constexpr int model = 1;
inline constexpr int exif = 2;
inline constexpr int watermark = 3;
inline constexpr int title = 4;
inline constexpr int caption = 5;
inline constexpr int date = 6;
} // namespace LayerIndex
