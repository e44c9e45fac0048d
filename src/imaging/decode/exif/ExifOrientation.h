#pragma once

#include <QByteArrayView>
#include <QImageIOHandler>

// The orientation a photo states (the EXIF Orientation field in its first
// directory, or a TIFF's own Orientation tag, which EXIF took over), as the
// mirror, flip and quarter turn that bring the stored pixels upright, in the
// terms of Qt's readers.
namespace ExifOrientation {

// Values 1 to 8 as EXIF and TIFF define them; none for 1 and any other value.
QImageIOHandler::Transformations ofValue(quint64 value);

// From EXIF data (TIFF-structured bytes); none for a damaged block or no field.
QImageIOHandler::Transformations of(QByteArrayView tiff);

} // namespace ExifOrientation
