#pragma once

#include "platform/RegularFile.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// JPEG decoding through libjpeg's scanline interface, streamed through the
// resampler: the file is decoded at the smallest clean DCT scale that covers
// what is asked, a band of rows at a time, so neither the full decode nor a
// decode-sized buffer is ever in memory. Coordinates are those of the image
// as stored (before any EXIF orientation).
namespace JpegReader {

enum class Outcome {
    decoded,
    notForThisReader, // CMYK and other colour spaces the scanline path does not convert
    unreadable,       // damaged, or needing more memory than a decode may take
};

// Fills `out` (its size and format chosen by the caller, Format_RGB32) with
// `region` (fractions of the stored image) of the JPEG `file`.
Outcome read(const RegularFile& file, const QRectF& region, QImage& out);

} // namespace JpegReader
