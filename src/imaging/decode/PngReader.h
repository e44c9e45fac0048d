#pragma once

#include <QByteArray>
#include <QImage>

// PNG decoding through libpng, for the forms Qt's reader gets wrong: a
// 16-bit grey or RGB image with a transparent colour key (tRNS) comes out of
// Qt 6.4 as stripes of wrong colour. Every other PNG goes through Qt.
namespace PngReader {

// Whether `png` (a whole file) is of a form only this reader decodes right.
bool isNeeded(const QByteArray& png);

// The whole image, 8 bits a channel: Format_ARGB32_Premultiplied when the
// file has transparency (the key colour fully transparent), else
// Format_RGB32; null when damaged or larger than a decode may take.
QImage read(const QByteArray& png);

} // namespace PngReader
