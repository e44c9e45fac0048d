/*
 * Maps the Orientation field of the first directory, found through TiffTags, to Qt's
 * transformation using a table indexed from value 1.
 */
#include "imaging/decode/exif/ExifOrientation.h"

#include "imaging/decode/exif/TiffTags.h"

#include <iterator>

namespace {

constexpr quint16 orientationTag = 0x0112;

// The EXIF values from 1 on.
constexpr QImageIOHandler::Transformation byValue[] = {
    QImageIOHandler::TransformationNone,              // 1
    QImageIOHandler::TransformationMirror,            // 2
    QImageIOHandler::TransformationRotate180,         // 3
    QImageIOHandler::TransformationFlip,              // 4
    QImageIOHandler::TransformationFlipAndRotate90,   // 5
    QImageIOHandler::TransformationRotate90,          // 6
    QImageIOHandler::TransformationMirrorAndRotate90, // 7
    QImageIOHandler::TransformationRotate270,         // 8
};

} // namespace

namespace ExifOrientation {

QImageIOHandler::Transformations ofValue(quint64 value)
{
    // Example: 6 picks byValue[5], Rotate90. 0 and values above 8 fall outside the table and give
    // none.
    return value >= 1 && value <= std::size(byValue) ? byValue[value - 1] : QImageIOHandler::TransformationNone;
}

QImageIOHandler::Transformations of(QByteArrayView tiff)
{
    const auto field = TiffTags::find(tiff, {orientationTag});
    // A field whose type number() does not read has no number and counts as 0, which gives none.
    return ofValue(field ? field->number().value_or(0) : 0);
}

} // namespace ExifOrientation
