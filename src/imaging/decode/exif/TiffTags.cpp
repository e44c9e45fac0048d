/*
 * Reads fields of classic TIFF or BigTIFF data in place. Directory::first checks the header and
 * opens the directory it points to, and at() caps a directory's entry count to what fits in the
 * data. entry() finds a tag and checks that its value's bytes lie in the data; find, child and
 * numbers build on it. The free find walks a path of child directories down to one field, and
 * number() and has() bound every read.
 */
#include "imaging/decode/exif/TiffTags.h"

#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// Bytes an item of each TIFF type takes (types 1 to 18, BigTIFF's 8-byte
// integers last); 0 for unknown ones.
qint64 itemSize(quint16 type)
{
    // Types 14 and 15 map to 0, so their entries are refused like unknown types.
    static constexpr qint64 sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < std::size(sizes) ? sizes[type] : 0;
}

} // namespace

namespace TiffTags {

std::optional<quint64> Field::number() const
{
    const auto read = [&](auto sample) -> quint64 {
        using T = decltype(sample);
        return littleEndian ? qFromLittleEndian<T>(bytes.data()) : qFromBigEndian<T>(bytes.data());
    };
    switch (type) {
    case 1: // BYTE
        return quint8(bytes[0]);
    case 3: // SHORT
        return read(quint16());
    case 4: // LONG
    case 13: // IFD
        return read(quint32());
    case 16: // LONG8
    case 18: // IFD8
        return read(quint64());
    default:
        return std::nullopt;
    }
}

bool isClassic(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4));
}

bool isTiff(QByteArrayView bytes)
{
    return isClassic(bytes) || bytes.startsWith(QByteArrayView("II+\0", 4))
           || bytes.startsWith(QByteArrayView("MM\0+", 4));
}

std::optional<Directory> Directory::first(QByteArrayView tiff)
{
    // Read before the check; anything but "II" is taken as big-endian, and isTiff limits that to
    // "MM".
    const bool little = tiff.startsWith(QByteArrayView("II", 2));
    if (!isTiff(tiff))
        return std::nullopt;
    const Directory data(tiff, little, !isClassic(tiff));
    // After a BigTIFF's version: the offset size (8) and a zero.
    if (data.big_ && (data.number(4, 2) != 8u || data.number(6, 2) != 0u))
        return std::nullopt;
    // The first directory's offset follows the header: 4 bytes at byte 4 in classic data, 8 bytes
    // at byte 8 in BigTIFF.
    const auto offset = data.number(data.wide(), data.wide());
    return offset ? data.at(*offset) : std::nullopt;
}

std::optional<Directory> Directory::at(quint64 offset) const
{
    // Checked before the cast to qint64, so an offset beyond the data is refused rather than cast.
    if (offset > quint64(data_.size()))
        return std::nullopt;
    const auto declared = number(qint64(offset), countBytes());
    if (!declared)
        return std::nullopt;
    Directory directory(data_, littleEndian_, big_);
    directory.offset_ = offset;
    const qint64 first = qint64(offset) + countBytes();
    // Example: 100 bytes of classic data with a directory at 10 declaring 50 entries. Entries
    // start at 12, and (100 - 12) / 12 keeps 7. number() succeeded, so first is never past the
    // end.
    directory.entries_ = std::min(*declared, quint64((data_.size() - first) / entryBytes()));
    return directory;
}

std::optional<Field> Directory::find(quint16 tag) const
{
    auto field = entry(tag);
    // A count of 0 counts as missing, so number() is only given a field with a first item.
    return field && field->count > 0 ? field : std::nullopt;
}

std::optional<Directory> Directory::child(quint16 tag) const
{
    const auto pointer = find(tag);
    const auto offset = pointer ? pointer->number() : std::nullopt;
    return offset ? at(*offset) : std::nullopt;
}

std::optional<std::vector<quint64>> Directory::numbers(quint16 tag) const
{
    const auto field = entry(tag);
    constexpr quint16 shortType = 3, longType = 4, long8Type = 16;
    if (!field || (field->type != shortType && field->type != longType && field->type != long8Type))
        return std::nullopt;
    const qint64 item = itemSize(field->type);
    std::vector<quint64> out(field->count);
    // This is the value's position in the data, used to read each item with number(). entry()
    // already checked that all count items lie inside, so every dereference has a value.
    const qint64 base = field->bytes.data() - data_.data();
    for (quint64 k = 0; k < field->count; ++k)
        out[k] = *number(base + qint64(k) * item, item);
    return out;
}

// Values that fit the entry's last field sit in it; larger ones at the
// offset it holds.
std::optional<Field> Directory::entry(quint16 tag) const
{
    const qint64 first = qint64(offset_) + countBytes();
    for (quint64 i = 0; i < entries_; ++i) {
        const qint64 at = first + entryBytes() * qint64(i);
        if (number(at, 2) != tag)
            continue;
        const quint16 type = quint16(*number(at + 2, 2));
        const quint64 count = *number(at + 4, wide());
        const qint64 item = itemSize(type);
        // Bounding count by the data's size over the item size keeps item * count within the data
        // and within qint64. For example, LONG8 items in 1000 bytes allow at most 125.
        if (item == 0 || count > quint64(data_.size() / item))
            return std::nullopt;
        const qint64 size = item * qint64(count);
        const qint64 value = at + 4 + wide();
        qint64 from = value;
        // Values up to the width of the value field sit inline: 4 bytes in classic data, 8 in
        // BigTIFF.
        if (size > wide()) {
            const auto offset = number(value, wide());
            if (!offset || *offset > quint64(data_.size()))
                return std::nullopt;
            from = qint64(*offset);
        }
        if (!has(from, size))
            return std::nullopt;
        return Field{type, count, data_.sliced(from, size), littleEndian_};
    }
    return std::nullopt;
}

bool Directory::has(qint64 at, qint64 bytes) const
{
    return at >= 0 && bytes >= 0 && bytes <= data_.size() && at <= data_.size() - bytes;
}

// An unsigned number of `bytes` (1, 2, 4 or 8) at `at`.
std::optional<quint64> Directory::number(qint64 at, qint64 bytes) const
{
    if (!has(at, bytes))
        return std::nullopt;
    const char* p = data_.data() + at;
    switch (bytes) {
    case 1:
        return quint8(*p);
    case 2:
        return littleEndian_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    case 4:
        return littleEndian_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    default:
        return littleEndian_ ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
    }
}

std::optional<Field> find(QByteArrayView tiff, std::initializer_list<quint16> path)
{
    if (path.size() == 0)
        return std::nullopt;
    std::optional<Directory> directory = Directory::first(tiff);
    const quint16* last = path.end() - 1;
    // Every tag but the last names a child directory; the walk stops with nothing at the first one
    // missing.
    for (const quint16* tag = path.begin(); directory && tag != last; ++tag)
        directory = directory->child(*tag);
    return directory ? directory->find(*last) : std::nullopt;
}

} // namespace TiffTags
