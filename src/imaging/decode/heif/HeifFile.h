#pragma once

#include "imaging/colour/ColourConversion.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct heif_context;
struct heif_image_handle;

// One HEIC/HEIF file opened through libheif. Qt has no decoder for
// these; libheif applies the container's own rotation, mirroring and crop, so
// the EXIF orientation stored inside must never be applied on top.
class HeifFile {
public:
    // True when a file's first bytes (`file`, the whole file or its start)
    // announce a HEIF container: no other reader takes it, and whether it
    // holds a photo is open's answer.
    static bool isHeif(QByteArrayView file);

    // Opens the primary image of the file mapped as `mapping`, read in place
    // (the file holds the mapping); nothing when there is no mapping, the
    // file is not an HEVC-coded still (see HeifItems),
    // is a grid of more tiles than cameras and phones write or with pixels
    // no tile covers, holds tiles or alpha coded larger than the picture
    // declares them, its coded data is not whole (see HevcStream), libheif
    // cannot parse it, or it declares or codes an unacceptable size.
    static std::optional<HeifFile> open(std::shared_ptr<const RegularFile::Mapping> mapping);

    // The displayed (transformed) size as the container declares it; the
    // decoded image may disagree, and then the decoded image holds.
    QSize size() const { return size_; }

    // The pixels a decode shows, for its work budget: the larger of the
    // declared size and the picture its coding makes.
    qint64 pixels() const;

    // Decodes the displayed image and resamples its part `region` (fractions)
    // to the size `sizeFor` picks from the decoded size, as Format_RGB32 or
    // Format_ARGB32_Premultiplied; null on failure. Before libheif decodes,
    // every coded picture it will decode is charged to the decode's work
    // budget (DecodeWork), in pixels and in the bytes of the decoder's
    // planes; null when that passes the bound. No full-size copy of the
    // pixels is ever made beside libheif's own.
    QImage decode(const QRectF& region, const std::function<QSize(QSize decoded)>& sizeFor) const;

    // The colours the container states for the image, as an ICC profile
    // (made from nclx codes where it has no ICC profile, or from EXIF where
    // neither states anything); empty when it states none or sRGB. See
    // EmbeddedProfile.
    QByteArray colourProfile() const;

    // What the file stores a pixel as: grey for a monochrome image, which
    // decode hands in three equal channels; only a profile of that colour
    // space describes it.
    ColourConversion::Samples samples() const;

    // The TIFF data of the EXIF block (the block's 4-byte offset skipped), or
    // empty when the file has none.
    QByteArray exifTiffData() const;

private:
    HeifFile() = default;

    // libheif reads the file in place, also while decoding: declared first,
    // the mapping outlives the context and the handle.
    std::shared_ptr<const RegularFile::Mapping> bytes_;
    std::shared_ptr<heif_context> context_;
    std::shared_ptr<const heif_image_handle> handle_;
    QSize size_;
    QSize shown_;              // as the coding makes it, before the container's transformations
    qint64 codedPixels_ = 0;   // what the decoder decodes, in pixels
    qint64 pictureBytes_ = 0;  // and in bytes of its planes
    bool grey_ = false;
};
