#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>

// The colours a photo file states for its pixels, read from the file's own
// structures, never through a decoder: JPEG APP2 ICC chunks (joined
// by chunk number), PNG iCCP, sRGB, cHRM and gAMA, WebP ICCP and TIFF's ICC
// tag; where a file has none of those, the colour space its EXIF states (see
// ExifColours). HEIF states its colours in the container (see HeifFile).
namespace EmbeddedProfile {

// Profiles larger than this are refused: real ones stay far below.
inline constexpr qint64 maxBytes = qint64(16) << 20;

// The file's colours as an ICC profile (made from primaries and a tone
// curve where the file states those instead); empty when the file states
// none, states sRGB, or its statement is damaged (missing or contradicting
// ICC chunks, a size beyond the data or beyond `maxBytes`): such a photo is
// taken as sRGB. The profile itself is not checked here (see
// ColourConversion).
QByteArray of(const RegularFile& file);

// The EXIF data (TIFF-structured) of a file's bytes where `of` reads it:
// JPEG APP1, PNG eXIf before the image data, WebP EXIF, a TIFF file itself;
// empty when there is none. A view into `file`.
QByteArrayView exifOf(QByteArrayView file);

} // namespace EmbeddedProfile
