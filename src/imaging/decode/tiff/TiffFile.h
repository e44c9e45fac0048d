#pragma once

#include "imaging/decode/exif/TiffTags.h"
#include "platform/RegularFile.h"

#include <QByteArrayView>
#include <QList>
#include <QSize>

#include <tiffio.h>

#include <memory>
#include <optional>
#include <vector>

// A TIFF opened by libtiff from the file's memory, with a cap on every
// single allocation libtiff makes (what the decode's work budget has left
// for allocations when one is open on the thread, else the decode bound)
// and its complaints kept quiet (a damaged file is an ordinary case here,
// not worth a line on the terminal). Reads never pass the file's end; the
// mapping is held as long as libtiff reads it. Fields are those of the
// first image.
class TiffFile {
public:
    // The file mapped as `mapping`, which the handle holds; its first
    // directory is read once, by our own walk, for every question libtiff is
    // not trusted with (see directory()).
    explicit TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping);
    // Another handle on the file `other` opened, with a read position of its
    // own (a libtiff handle is for one thread at a time, the mapping for
    // any), decoding as `other` was set to: JPEG's YCbCr turned into RGB.
    // Reads `other`: open it on the thread that uses `other`.
    explicit TiffFile(const TiffFile& other);
    // The same, decoding JPEG's YCbCr as `jpegColourMode` says (see
    // jpegColourMode()), read from `other` beforehand: `other` itself is
    // not read, so the handle may be opened on any thread.
    TiffFile(const TiffFile& other, int jpegColourMode);
    ~TiffFile();
    TiffFile& operator=(const TiffFile&) = delete;

    // How this handle decodes JPEG's YCbCr: JPEGCOLORMODE_RGB when libjpeg
    // turns it into RGB; 0 when the file is not JPEG-compressed (libtiff
    // knows the setting only then).
    int jpegColourMode() const;

    // The first directory as our own walk reads it (the one libtiff opens):
    // the values libtiff would replace with its own, and tags it does not
    // keep (the ICC profile's bytes). Nothing when the file is no TIFF.
    const std::optional<TiffTags::Directory>& directory() const { return directory_; }

    // Null when libtiff cannot open the file, or when its first directory
    // declares more strips or tiles than a picture of its size may decode
    // (libtiff would read all their offsets first).
    TIFF* get() const { return tiff_; }

    // A 16-bit field, or its default; `missing` when neither exists.
    quint16 field(ttag_t tag) const;
    static constexpr quint16 missing = 0xFFFF; // no interpretation, ink set or count has this number

    // Planes the image data is stored in: one a sample, or one in all.
    quint32 planes() const;

    // The image's size as stored, when within what the program takes in.
    std::optional<QSize> size() const;

    // Lets the pages lying wholly in bytes [offset, offset + bytes) of the
    // file leave the process's memory: a streamed decode done with them need
    // not hold the whole file. Reading there again maps them back in from
    // the file's cache.
    void release(quint64 offset, quint64 bytes) const;

    // Maps the stored bytes of block `index` into the process at once, as
    // a block about to be decoded whole will read them all: one call
    // instead of a fault every few pages (nothing where the kernel cannot).
    void mapIn(quint32 index) const;

    // Whether every strip or tile of `planes` (each numbered from 0; a
    // contiguous file has one, 0) lies whole in the file, clear of its
    // header and of every other block read, and holds at least the bytes
    // its rows take when uncompressed, by the offsets and byte counts the
    // directory itself stores: libtiff pads a short list with zeros (the
    // header read as pixels) and puts its own estimate in place of a byte
    // count too small. Blocks stored one on another are refused (no writer
    // shares them; a small file naming one stream many times would be
    // decoded many times over), and so is a file of so many blocks that
    // their decode alone would pass the work a picture of its size may take.
    // Tiles under the strips' tags (as an old writer stores them) are read
    // as libtiff reads them; a single strip a plane whose byte count is
    // missing (old fax writers leave it out) takes libtiff's estimate, which
    // ends inside the file.
    bool hasBlocks(const QList<int>& planes) const;

    // Strips or tiles in the image, every plane's.
    quint32 blocks() const;

    // The bytes libtiff holds for a handle's directory: an offset and a byte
    // count for every block.
    qint64 directoryBytes() const;

    // The stored bytes of strip or tile `index` (empty unless inside the file).
    QByteArrayView blockBytes(quint32 index) const;

    // The mapped file as libtiff's client I/O sees it.
    struct Source {
        const uchar* data = nullptr;
        qint64 size = 0;
        qint64 at = 0;
    };

private:
    TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping, std::optional<TiffTags::Directory> directory);

    std::optional<std::vector<quint64>> blockValues(quint16 stripTag, quint16 tileTag) const;
    qint64 headerBytes() const;
    bool holds(quint64 offset, quint64 bytes, quint64 needed) const;
    // Whether decoding `blocksRead` blocks stays within the work a picture of
    // the image's size may take.
    bool isAffordable(qint64 blocksRead) const;
    quint64 stripBytes(quint32 index, quint32 perPlane) const;
    quint64 planeBytes() const;

    std::shared_ptr<const RegularFile::Mapping> mapping_;
    std::optional<TiffTags::Directory> directory_; // views into the mapping
    Source source_;
    TIFF* tiff_ = nullptr;
};
