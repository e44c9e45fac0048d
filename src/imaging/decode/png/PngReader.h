#pragma once

#include <QByteArrayView>
#include <QImage>

#include <QRectF>

#include <functional>
#include <optional>

// Every PNG is decoded here, through libpng with its messages kept quiet,
// from the file's bytes as they are (a view of its mapping). Every ancillary
// chunk but tRNS is skipped unread: libpng would otherwise hold or inflate
// one of any claimed size before the header is known, and no pixel depends
// on them. Every allocation libpng asks for is charged to the decode's work
// (see DecodeWork) and refused past its bound.
// Qt's reader leaves libpng's errors to the library's default handler,
// which prints each one on the terminal (a damaged or cut file makes one),
// and Qt 6.4 decodes a 16-bit grey or RGB image with a transparent colour
// key (tRNS) as stripes of wrong colour.
namespace PngReader {

// The stored size, read from the chunks before the image data; nothing when
// libpng refuses them.
std::optional<QSize> size(QByteArrayView png);

enum class Outcome {
    decoded,
    decodedInSrgb, // its 16-bit samples converted to sRGB through the profile given, as they were read
    unreadable, // damaged, cut short, or needing more memory than a decode may take
};

// The image a reader fills, of the size the caller chose, in `format`.
using Canvas = std::function<QImage(QImage::Format format)>;

// Sets `out` to a canvas (Format_RGB32, or Format_ARGB32_Premultiplied when
// the file has transparency) filled with `region` (fractions of the stored
// image) of `png`, resampled a band of rows at a time. A file of 16-bit
// samples that `icc` (the file's profile, of its colour space) converts is
// converted to sRGB at the precision stored, before the samples are
// rounded; any other keeps its own colours, left for the caller to
// convert. Rows come from the
// file as they are read, so the whole image is never held and the rows
// below the region are never read; an interlaced file, whose rows come in
// seven passes over the whole image, is held whole, in the fewest bytes a
// pixel that keep its samples. Unreadable when everything the read would
// hold at once (libpng's memory, the whole image or the band, the canvas,
// the resampler's rows) passes the decode bound; `heldBytes`, when given,
// is set to the most it held at once.
Outcome readRegion(QByteArrayView png, const QRectF& region, const QByteArray& icc, const Canvas& canvas,
                   QImage& out, qint64* heldBytes = nullptr);

} // namespace PngReader
