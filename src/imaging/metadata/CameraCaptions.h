#pragma once

#include "platform/RegularFile.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

class PhotoHeader;

// The caption texts a photo's own EXIF data gives its frame: camera make,
// camera model, exposure settings ("50 mm · f/1.8 · 1/250 s · ISO 200") and
// capture date ("2024.05.01"). Missing or malformed metadata only empties a
// text (the date stays absent); reading never fails.
struct CameraCaptions {
    QString make;
    QString model;
    QString settings;
    std::optional<QString> date;

    // From the EXIF block of the image file, as its header gives it (see
    // PhotoHeader::exif); for HEIF, the EXIF block libheif reads.
    static CameraCaptions fromFile(const RegularFile& file);
    // The same from a header record already read, so that a caller decoding
    // from that record takes its captions from the same bytes (a HEIF's
    // through libheif, on the record's mapping).
    static CameraCaptions fromHeader(const PhotoHeader& header);
    // From raw TIFF-structured EXIF data.
    static CameraCaptions fromTiffData(QByteArrayView tiff);

    // "1/250 s" for 0.004, "2.0 s" for 2; nothing for t <= 0 or a reciprocal
    // too large to write.
    static std::optional<QString> exposureText(double seconds);
};
