#pragma once

#include "signature/InkSignature.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <optional>

// The strokes of a signature, kept in the library beside its image so a
// reopened signature is strokes again. A small versioned JSON file of our own:
//
//   {"format": "tavelo-strokes", "version": 1,
//    "reference": [width, height],        the drawing space, in pixels
//    "finish": "color" | "rainbow" | "glitter", "ink": "#aarrggbb",
//    "strokes": [{"tool": "fountain" | "monoline" | "pencil" | "marker" | "eraser",
//                 "color": "#aarrggbb", "width": w,
//                 "points": [x, y, force, x, y, force, ...]}, ...]}
//
// Reading is strict: any file that is not exactly this (another version, a
// missing or unknown field, a number out of range, too large) is refused as
// a whole, and the caller falls back to the image alone.
namespace InkStrokeFile {

struct Content {
    QSizeF referenceSize;
    InkSignature signature;
};

// Limits a file must keep to be read at all.
constexpr qint64 maxBytes = 8 << 20;
constexpr qsizetype maxStrokes = 20000;
constexpr qsizetype maxPoints = 500000;
// All strokes together are at most this many times the reference's width
// plus height long: drawing costs grow with the length, and a real
// signature stays far below it.
constexpr double maxInkLengthPerSide = 100;

// Only strokes are written: a drawing holding an earlier bitmap has none to keep.
bool canKeep(const InkSignature& signature);

QByteArray encode(const Content& content);
std::optional<Content> decode(const QByteArray& bytes);

// The library file `name`, read without following a link, without waiting
// on anything but a regular file, and never beyond `maxBytes`.
std::optional<Content> read(const QString& name);
// Writes the library file `name` whole or not at all.
bool write(const QString& name, const Content& content);

} // namespace InkStrokeFile
