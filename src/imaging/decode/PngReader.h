#pragma once

#include <QByteArrayView>
#include <QImage>

#include <QRectF>

#include <functional>
#include <optional>

// Every PNG is decoded here, through libpng with its messages kept quiet,
// from the file's bytes as they are (a view of its mapping). Text chunks are
// skipped unread: libpng would otherwise inflate one of any claimed size
// before the header is known, and pixels never live in them.
// Qt's reader leaves libpng's errors to the library's default handler,
// which prints each one on the terminal (a damaged or cut file makes one),
// and Qt 6.4 decodes a 16-bit grey or RGB image with a transparent colour
// key (tRNS) as stripes of wrong colour.
namespace PngReader {

// The stored size, read from the chunks before the image data; nothing when
// libpng refuses them.
std::optional<QSize> size(QByteArrayView png);

// The whole image, 8 bits a channel: Format_ARGB32_Premultiplied when the
// file has transparency (the key colour fully transparent), else
// Format_RGB32; null when damaged or larger than a decode may take.
QImage read(QByteArrayView png);

enum class Outcome {
    decoded,
    interlaced, // its rows come in seven passes over the whole image: read it whole instead
    unreadable, // damaged, cut short, or larger than a decode may take
};

// The image a reader fills, of the size the caller chose, in `format`.
using Canvas = std::function<QImage(QImage::Format format)>;

// Sets `out` to a canvas (Format_RGB32, or Format_ARGB32_Premultiplied when
// the file has transparency) filled with `region` (fractions of the stored
// image) of `png`, read and resampled a band of rows at a time, so that the
// whole image is never held. The rows below the region are never read.
Outcome readRegion(QByteArrayView png, const QRectF& region, const Canvas& canvas, QImage& out);

} // namespace PngReader
