#pragma once

#include <QByteArrayView>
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
    decodedCmyk,         // `out` holds CMYK samples (see Cmyk::asSamples)
    decodedCmykInverted, // the same, stored inverted (0 is full ink), as Adobe's files do
    notForThisReader,    // CMYK refused, and colour spaces the scanline path does not convert
    unreadable,          // damaged, cut short, or needing more memory than a decode may take
};

// What to do with a CMYK file: leave it to another reader, or hand its
// samples over as they are, 4 bytes a pixel in `out`, for a conversion
// through the file's own profile.
enum class Cmyk { refused, asSamples };

// Fills `out` (its size and format chosen by the caller, Format_RGB32) with
// `region` (fractions of the stored image) of the JPEG `jpeg` (the whole
// file's bytes, as its header record maps them), whose frame
// the header gave as `frame`: libjpeg reading another size refuses the file.
// Each scan's blocks are charged to the decode's work (DecodeWork) as the
// scan starts; a progressive scan that sends again what earlier scans sent
// is refused as damage.
Outcome read(QByteArrayView jpeg, QSize frame, const QRectF& region, QImage& out, Cmyk cmyk = Cmyk::refused);

// Whether the JPEG `jpeg`'s image data holds its whole picture: every scan
// is there and every block decodes without a warning that loses pixels
// (`read` refuses the same files). For the files `read` leaves to a reader
// that would fill what is missing with grey; costs a decode at 1/8 scale,
// its scans bounded and charged as `read`'s are.
bool isWhole(QByteArrayView jpeg);

} // namespace JpegReader
