#pragma once

#include <QByteArrayView>
#include <QList>
#include <QRect>

#include <optional>

// What a BMP's pixel data covers, read from its bytes before Qt's reader
// decodes it: that reader fills an image it never cleared, and leaves
// whatever the memory held where the file writes nothing.
namespace BmpFile {

// Where the picture of the BMP `bmp` (a whole file) is left undrawn, in the
// image's coordinates (top row first): the pixels a run-length coded file
// skips with its end-of-line, delta and end-of-picture codes; none for an
// uncompressed file. Nothing when the file is cut short (its pixel data ends
// before the picture does) or its codes draw outside the picture: Qt's
// reader would leave the rest as it found it. Files whose header this
// reader does not know are left to Qt's (an empty list).
std::optional<QList<QRect>> undrawnAreas(QByteArrayView bmp);

} // namespace BmpFile
