#pragma once

#include <QByteArrayView>

#include <initializer_list>
#include <optional>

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

// The field reached from the first directory (IFD0) by `path`: every tag
// but the last points to the directory the next is looked up in (0x8769,
// the EXIF directory, then 0xA005, its interoperability directory, say).
// Nothing when the data is no TIFF, a directory or value lies outside it,
// or a tag is missing.
std::optional<Field> find(QByteArrayView tiff, std::initializer_list<quint16> path);

} // namespace TiffTags
