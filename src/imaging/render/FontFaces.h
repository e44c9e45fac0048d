#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

// The five text faces of a frame, each an installed Latin family named
// together with its Chinese partner, so Chinese text never depends on
// fontconfig's fallback (which picks a calligraphic face on some systems).
namespace FontFaces {

enum class Face { system, rounded, mono, serif, handwritten };

// The face a layer's stored style names: "rounded", "mono", "serif",
// "handwritten"; anything else (absent, "system", unknown) is the system face.
Face face(const std::optional<QString>& fontStyle);

// The installed families of a face, Latin first, then the Chinese partner.
// Resolved once on first use; safe to call from any thread.
const QStringList& families(Face face);

// A face at `size` in the drawing's own units (canvas pixels, film
// millimetres), kept fractional in pointSizeF. Unhinted, so its outlines
// scale exactly. Lay it out with TextBlock, which reads the size as units
// regardless of any device's resolution.
QFont font(Face face, double size, QFont::Weight weight = QFont::Normal);

} // namespace FontFaces
