#pragma once

#include "platform/RegularFile.h"

#include <QSize>

#include <tiffio.h>

#include <memory>
#include <optional>

// A TIFF opened by libtiff from the file's memory, with the decode bound as
// a cap on every single allocation libtiff makes and its complaints kept
// quiet (a damaged file is an ordinary case here, not worth a line on the
// terminal). Reads never pass the file's end; the mapping is held as long
// as libtiff reads it. Fields are those of the first image.
class TiffFile {
public:
    explicit TiffFile(const RegularFile& file);
    // Another handle on the file `other` opened, with a read position of its
    // own: a libtiff handle is for one thread at a time, the mapping for any.
    explicit TiffFile(const TiffFile& other) : TiffFile(other.mapping_) {}
    ~TiffFile();
    TiffFile& operator=(const TiffFile&) = delete;

    // Null when libtiff cannot open the file.
    TIFF* get() const { return tiff_; }
    qint64 fileSize() const { return source_.size; }

    // A 16-bit field, or its default; `missing` when neither exists.
    quint16 field(ttag_t tag) const;
    static constexpr quint16 missing = 0xFFFF; // no interpretation, ink set or count has this number

    // The image's size as stored, when within what the program takes in.
    std::optional<QSize> size() const;

    // Lets the pages lying wholly in bytes [offset, offset + bytes) of the
    // file leave the process's memory: a streamed decode done with them need
    // not hold the whole file. Reading there again maps them back in from
    // the file's cache.
    void release(quint64 offset, quint64 bytes) const;

    // The mapped file as libtiff's client I/O sees it.
    struct Source {
        const uchar* data = nullptr;
        qint64 size = 0;
        qint64 at = 0;
    };

private:
    explicit TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping);

    std::shared_ptr<const RegularFile::Mapping> mapping_;
    Source source_;
    TIFF* tiff_ = nullptr;
};
