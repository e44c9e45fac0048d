#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The colour space a camera states in EXIF instead of embedding a profile.
// Cameras set to Adobe RGB write no ICC profile: they say ColorSpace 2, or
// ColorSpace "uncalibrated" (0xFFFF) with the interoperability index "R03"
// (the DCF option colour space). ColorSpace 1 or "R98" is sRGB.
namespace ExifColours {

enum class Space { unstated, srgb, adobeRgb };

// The space the EXIF data (TIFF-structured bytes) states.
Space of(QByteArrayView tiff);

// The profile to convert from: Adobe RGB (1998)'s when the EXIF data states
// it, else empty (sRGB, or nothing stated).
QByteArray profile(QByteArrayView tiff);

} // namespace ExifColours
