#pragma once

#include <QByteArrayView>

#include <initializer_list>
#include <optional>
#include <vector>

// Fields of TIFF-structured bytes (a TIFF file, classic or BigTIFF, or the
// EXIF block of a JPEG, PNG, WebP or HEIF file), read in either byte order.
// Every offset and count the data declares is checked against its size; a
// walk only ever goes down the directories a path names, so pointers that
// loop back cannot trap it.
namespace TiffTags {

// One directory entry's value: `count` items of TIFF `type`, in the data's
// byte order.
struct Field {
    quint16 type = 0;
    quint64 count = 0;
    QByteArrayView bytes;
    bool littleEndian = true;

    // The first item as an unsigned number (BYTE, SHORT, LONG, IFD, and
    // BigTIFF's LONG8 and IFD8).
    std::optional<quint64> number() const;
};

// Whether `bytes` start as classic TIFF data does (4-byte offsets, 12-byte
// entries), in either byte order: the form of every EXIF block.
bool isClassic(QByteArrayView bytes);

// Whether `bytes` start as a TIFF file does: classic, or BigTIFF (version
// 43, 8-byte offsets, 20-byte entries), in either byte order.
bool isTiff(QByteArrayView bytes);

// One directory of the data, found once and read in place by every
// question asked of it. Its entries are those the data holds whole: an
// entry past the data ends the directory, so a count of any size costs no
// more than the data holds.
class Directory {
public:
    // The first directory (IFD0); nothing when the data is no TIFF or the
    // directory lies outside it.
    static std::optional<Directory> first(QByteArrayView tiff);

    // The value of the first entry for `tag`; nothing when it is missing,
    // of an unknown type or of no items, or its value lies outside the data.
    std::optional<Field> find(quint16 tag) const;

    // The directory the first entry for `tag` points to (an IFD offset).
    std::optional<Directory> child(quint16 tag) const;

    // Every number of the first entry for `tag`, as stored, when it is of
    // SHORT, LONG or LONG8 numbers (none for a count of 0): a list of strip
    // or tile offsets, say. Nothing when the entry is missing, of another
    // type, or its values lie outside the data.
    std::optional<std::vector<quint64>> numbers(quint16 tag) const;

private:
    Directory(QByteArrayView data, bool littleEndian, bool big) : data_(data), littleEndian_(littleEndian), big_(big) {}
    // The directory at `offset` of the same data.
    std::optional<Directory> at(quint64 offset) const;
    // The first entry for `tag`, a value of no items included.
    std::optional<Field> entry(quint16 tag) const;
    std::optional<quint64> number(qint64 at, qint64 bytes) const;
    bool has(qint64 at, qint64 bytes) const;
    // Classic TIFF holds 4-byte counts and offsets, counts its entries in 2
    // bytes and takes 12 for an entry; BigTIFF takes 8, 8 and 20.
    qint64 wide() const { return big_ ? 8 : 4; }
    qint64 countBytes() const { return big_ ? 8 : 2; }
    qint64 entryBytes() const { return big_ ? 20 : 12; }

    QByteArrayView data_;
    bool littleEndian_ = true;
    bool big_ = false;
    quint64 offset_ = 0;
    quint64 entries_ = 0; // those the data holds whole
};

// The field reached from the first directory (IFD0) by `path`: every tag
// but the last points to the directory the next is looked up in (0x8769,
// the EXIF directory, then 0xA005, its interoperability directory, say).
// Nothing when the data is no TIFF, a directory or value lies outside it,
// or a tag is missing.
std::optional<Field> find(QByteArrayView tiff, std::initializer_list<quint16> path);

} // namespace TiffTags
