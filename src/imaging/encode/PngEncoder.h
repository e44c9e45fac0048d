#pragma once

#include <QByteArray>
#include <QImage>

// Writes an export as a PNG tagged sRGB, its rows filtered and compressed
// on all cores: the image is cut into strips of rows, each filtered and
// compressed by ISA-L's deflate as a stream of its own (primed with the
// filtered rows just above it, so matches reach across the cut) ended on a
// byte boundary, and the strips joined into one zlib stream whose checksum
// is combined from theirs. Each row takes the filter whose output bytes sum
// smallest (as signed values), as libpng picks by default.
namespace PngEncoder {

// ISA-L's levels run from 0 to 3; exports use its highest, which on a
// framed photo compresses within 6 % of zlib's default level in a
// fifteenth of its time.
inline constexpr int defaultLevel = 3;

// 8-bit RGB, or RGBA (not premultiplied) when `image` has an alpha channel;
// with an sRGB chunk (perceptual intent) and, when `image` states a
// resolution, a pHYs chunk. Empty when `image` is null, and when the
// compression fails (a level ISA-L refuses, memory it cannot have).
QByteArray encode(const QImage& image, int level = defaultLevel);

} // namespace PngEncoder
