#pragma once

#include "platform/RegularFile.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class DecodeBuffers;
class PhotoHeader;

// Reads image files into upright, downsampled images: JPEG, PNG, TIFF,
// HEIC/HEIF through libheif, and WebP, BMP and GIF through Qt's readers; no
// other format. Formats are recognised by content, not by name, and each
// file's header is read once a decode (see PhotoHeader): the JPEG, PNG and
// Qt's readers read the bytes that record mapped. A JPEG is decoded at the smallest clean DCT
// scale (1/8, 1/4, 1/2, 1) that covers what is asked; every result comes out
// of one high-quality resample. No decode may need more than 1 GiB, whatever
// a header claims: a file that would is unreadable. JPEG, PNG (but an
// interlaced one) and the TIFFs TiffReader takes are streamed: only a band of
// decoded rows is ever in memory besides the result. Everything is read from the opened file; the
// forms taking a path open it as RegularFile does (never waiting on a FIFO),
// for files outside the library.
namespace ImageDecoder {

// The upright pixel size (orientation applied) from the file's header,
// without decoding pixels; nothing when the file is not a readable image or
// declares an unacceptable size.
std::optional<QSize> uprightSize(const RegularFile& file);
std::optional<QSize> uprightSize(const QString& path);

// Whether the file's format decodes straight at a reduced size (JPEG), so
// that a small decode costs little; other formats read every pixel first.
// From the header record a decode of the file reads anyway.
bool decodesReduced(const PhotoHeader& header);

// The image, upright, its longer side at most `maxPixel` (never enlarged),
// as Format_RGB32 or Format_ARGB32_Premultiplied; null when the file cannot
// be decoded.
QImage read(const RegularFile& file, int maxPixel);
QImage read(const QString& path, int maxPixel);

// `read`, also giving the upright size the image decoded at (for HEIC it can
// differ from the container's size box; the decoded image holds).
QImage read(const RegularFile& file, int maxPixel, QSize& wholeSize);

// `read` from a header record already read (PhotoHeader::read), for a
// caller that takes other answers from the same record: the file is not
// read again, every reader (libheif too) reads the record's mapping.
QImage read(const PhotoHeader& header, int maxPixel, QSize& wholeSize);
QImage read(const PhotoHeader& header, int maxPixel);

// The part `region` of the upright image (fractions of its width and
// height) resampled to exactly `size`, in one pass from a decode just large
// enough. With `buffers` the result is a view on their memory (see
// DecodeBuffers); without, an image of its own. Null when unreadable.
QImage readRegion(const RegularFile& file, const QRectF& region, QSize size, DecodeBuffers* buffers = nullptr);
QImage readRegion(const QString& path, const QRectF& region, QSize size, DecodeBuffers* buffers = nullptr);

// An already decoded upright image: its part `region` (fractions) at `size`.
QImage regionOf(const QImage& image, const QRectF& region, QSize size);

} // namespace ImageDecoder
