#pragma once

#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/EmbeddedProfile.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "imaging/decode/webp/WebpChunks.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImageIOHandler>
#include <QSize>

#include <memory>
#include <optional>

// What a photo file's header says, read once per decode from the file's
// mapping by one walk over its structures: the format, the stored size and
// orientation, the samples stored, the colour statement and the EXIF block.
// The readers, the colour conversion, the orientation and the captions all
// answer from here, so they can never disagree about a file. Formats are
// recognised by content, not by name.
class PhotoHeader {
public:
    enum class Format {
        jpeg,
        png,
        tiff, // classic or BigTIFF
        webp, // decoded by Qt's reader, as BMP and GIF are
        heif,
        bmp,
        gif,
        other, // none of these: not read
    };

    // The header of `file`; format `other` and nothing else when the file
    // cannot be mapped (an empty one).
    static PhotoHeader read(const RegularFile& file);

    // The format alone, from a file's first bytes (`formatBytes` of them
    // tell every format apart; a whole file will do): the one place formats
    // are told apart.
    static Format formatOf(QByteArrayView head);
    static constexpr qsizetype formatBytes = 64;
    // The same from one small read of the file's head, for callers that need
    // nothing else of the header.
    static Format formatOf(const RegularFile& file);

    Format format() const { return format_; }

    // The whole file as mapped; the record keeps the mapping alive.
    QByteArrayView bytes() const { return bytes_; }
    // The mapping itself, for a reader that holds it beyond the record;
    // null when the file could not be mapped.
    const std::shared_ptr<const RegularFile::Mapping>& mapping() const { return mapping_; }

    // The image's size as stored (before the orientation is applied), when
    // the header gives one the program takes: a JPEG's frame, a PNG's IHDR
    // as libpng reads it, a TIFF's first image once it fits the decode
    // bound with all its data in the file; a WebP's canvas (or its still
    // image's size) and a GIF's logical screen (a side of 0 taken from the
    // first frame), the images Qt's reader makes of them whatever it
    // reports. Nothing for HEIF and BMP, whose readers give it, and for a
    // header that gives none.
    std::optional<QSize> storedSize() const { return storedSize_; }

    // The first frame of a GIF or an animated WebP: what the decoder decodes,
    // where the image Qt's reader allocates (storedSize) is the canvas it
    // draws the frame on. Nothing for other files.
    std::optional<QSize> firstFrame() const { return firstFrame_; }

    // The mirror, flip and quarter turn that bring the stored pixels
    // upright: the EXIF Orientation of a JPEG, PNG or WebP, a TIFF's
    // Orientation tag. None for HEIF: libheif applies its container's own.
    QImageIOHandler::Transformations orientation() const { return orientation_; }

    // What the file stores a pixel as: a JPEG by its frame's component
    // count, a PNG by its colour type, a TIFF by its photometric
    // interpretation, WebP always RGB. Nothing for other formats, other
    // samples (Lab) and unreadable headers: no profile describes those.
    std::optional<ColourConversion::Samples> samples() const { return samples_; }

    // The file's one EXIF block (TIFF-structured), which the captions read:
    // a JPEG's first APP1 "Exif", a WebP's first EXIF chunk where VP8X
    // declares one, a TIFF file itself; a PNG's first eXIf whose CRC holds,
    // wherever it stands (ImageMagick writes it after the image data), else
    // its first "Raw profile type exif" (or "APP1") text chunk, hex text as
    // exiv2 and older exiftool versions write it, decoded within the chunk
    // bounds. Empty when there is none (or a HEIF, whose EXIF libheif reads).
    // The orientation and the colour space it states apply only where
    // viewers apply them: in a PNG, from an eXIf before the image data.
    QByteArrayView exif() const { return exif_; }

    // The colours the file states, as an ICC profile (see EmbeddedProfile);
    // empty for sRGB, none stated, or a damaged statement. Made on each
    // call (a PNG's iCCP is inflated then): ask once.
    QByteArray profile() const;

    // What a WebP's chunks hold (see WebpChunks); nothing found for other
    // formats.
    const WebpChunks& webp() const { return webp_; }

    // A TIFF opened once through libtiff with the decode bound as its cap,
    // for every reader's question; null for other formats.
    const TiffFile* tiff() const { return tiff_.get(); }

private:
    void readJpeg();
    void readPng();
    void readWebp();
    void readGif();
    void readTiff();
    void setExif(QByteArrayView block, bool statesPixels = true);

    std::shared_ptr<const RegularFile::Mapping> mapping_;
    QByteArrayView bytes_;
    Format format_ = Format::other;
    std::optional<QSize> storedSize_;
    std::optional<QSize> firstFrame_;
    QImageIOHandler::Transformations orientation_ = QImageIOHandler::TransformationNone;
    std::optional<ColourConversion::Samples> samples_;
    QByteArrayView exif_;
    QByteArrayView pixelExif_; // exif_ where its orientation and colour space apply, else empty
    QByteArray decodedExif_;   // what exif_ views when it was decoded from the file's text
    EmbeddedProfile colours_;
    std::unique_ptr<TiffFile> tiff_;
    WebpChunks webp_;
};
