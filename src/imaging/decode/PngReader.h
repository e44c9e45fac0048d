#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Every PNG is decoded here, through libpng with its messages kept quiet.
// Qt's reader leaves libpng's errors to the library's default handler,
// which prints each one on the terminal (a damaged or cut file makes one),
// and Qt 6.4 decodes a 16-bit grey or RGB image with a transparent colour
// key (tRNS) as stripes of wrong colour.
namespace PngReader {

// The stored size, read from the chunks before the image data; nothing when
// libpng refuses them.
std::optional<QSize> size(const QByteArray& png);

// The whole image, 8 bits a channel: Format_ARGB32_Premultiplied when the
// file has transparency (the key colour fully transparent), else
// Format_RGB32; null when damaged or larger than a decode may take.
QImage read(const QByteArray& png);

} // namespace PngReader
