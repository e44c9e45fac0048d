#pragma once

#include <QByteArray>
#include <QImage>

// Writes an export as a PNG tagged sRGB, its rows filtered and compressed
// on all cores: the image is cut into strips of rows, each compressed as a
// deflate stream of its own (primed with the filtered rows just above it,
// so matches reach across the cut) and ended on a byte boundary, and the
// strips joined into one zlib stream whose checksum is combined from
// theirs. Each row takes the filter whose output bytes sum smallest (as
// signed values), as libpng picks by default.
namespace PngEncoder {

// 8-bit RGB, or RGBA (not premultiplied) when `image` has an alpha channel;
// with an sRGB chunk (perceptual intent) and, when `image` states a
// resolution, a pHYs chunk. Empty when `image` is null.
QByteArray encode(const QImage& image);

} // namespace PngEncoder
