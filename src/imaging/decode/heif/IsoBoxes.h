#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

class QIODevice;

// The boxes of an ISO base media file, the container of HEIF: each a size,
// a four-character type and its payload, children laid one after another
// inside a parent's payload.
namespace IsoBoxes {

struct Box {
    QByteArray type;        // four characters
    QByteArrayView payload; // a view into the bytes it was split from
};

// The boxes one after another in `data` (a parent's payload, or the bytes
// after a full box's version and flags); stops before a box that is
// malformed or runs past the end.
QList<Box> split(QByteArrayView data);

// The first box of `type` in `boxes`, or nothing.
std::optional<Box> find(const QList<Box>& boxes, const char* type);

// The payload of the first top-level box of `type` in the file, read
// without reading the boxes before it; nothing when the file is not a
// sequence of boxes starting with "ftyp", has no such box, or the box's
// payload is larger than `maxPayload`.
std::optional<QByteArray> readTopLevel(QIODevice& file, const char* type, qint64 maxPayload);

// Big-endian unsigned integers of 1, 2, 4 or 8 bytes at `at` in `data`;
// nothing past its end.
std::optional<quint64> readUnsigned(QByteArrayView data, qsizetype at, int bytes);

} // namespace IsoBoxes
