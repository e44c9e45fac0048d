#pragma once

#include <QByteArrayView>

// What an ICC profile would make the colour library allocate, read from its
// tag table before the library sees it. A table profile states the size of
// its colour grid in a few bytes, and Little CMS allocates the whole grid
// before it finds out that the data is not there: a 9 KB file can ask for
// half a gigabyte.
namespace ProfileBounds {

// More than any real profile's grid (a 33-point CMYK table takes 7 MB).
inline constexpr qint64 maxTableBytes = qint64(16) << 20;

// The bytes the largest colour grid of the profile's table tags (lut8,
// lut16, lutAtoB, lutBtoA, multiProcess) takes once read; 0 when it has none.
qint64 largestTable(QByteArrayView icc);

// Whether every table of the profile stays within `maxTableBytes`.
bool isAcceptable(QByteArrayView icc);

} // namespace ProfileBounds
