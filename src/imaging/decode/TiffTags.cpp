/*
 * Finds a field in classic TIFF-structured bytes by a path of tags, starting at the directory
 * whose offset the header holds at byte 4. Reader reads numbers in the byte order the first two
 * bytes name, and checks every read against the data's size. find takes each field but the last as
 * the offset of the next directory to search.
 */
#include "imaging/decode/TiffTags.h"

#include <QtEndian>

#include <iterator>

namespace {

// Bytes an item of each TIFF type takes (types 1 to 13); 0 for unknown ones.
qsizetype itemSize(quint16 type)
{
    // Indexed by type: a SHORT (3) takes 2 bytes and a LONG (4) takes 4. Types past the table, or
    // 0, give 0, which field() turns down.
    static constexpr qsizetype sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

class Reader {
public:
    Reader(QByteArrayView data, bool little) : data_(data), little_(little) {}
    bool littleEndian() const { return little_; }
    // Written as count <= size and at <= size - count, so at + count is never formed and cannot
    // overflow. A negative position or count is refused.
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && count <= data_.size() && at <= data_.size() - count; }
    std::optional<quint32> u16(qint64 at) const
    {
        if (!has(at, 2))
            return std::nullopt;
        return little_ ? qFromLittleEndian<quint16>(data_.data() + at) : qFromBigEndian<quint16>(data_.data() + at);
    }
    std::optional<quint32> u32(qint64 at) const
    {
        if (!has(at, 4))
            return std::nullopt;
        return little_ ? qFromLittleEndian<quint32>(data_.data() + at) : qFromBigEndian<quint32>(data_.data() + at);
    }
    QByteArrayView slice(qint64 at, qint64 count) const { return data_.sliced(at, count); }

    // The entry for `tag` in the directory at `directory`.
    std::optional<TiffTags::Field> entry(qint64 directory, quint16 tag) const
    {
        const auto entries = u16(directory);
        if (!entries)
            return std::nullopt;
        for (quint32 i = 0; i < *entries; ++i) {
            // Entries follow the 2-byte count, 12 bytes each: the tag, the type, the item count,
            // then the value or its offset.
            const qint64 at = directory + 2 + 12 * qint64(i);
            const auto id = u16(at), type = u16(at + 2), count = u32(at + 4);
            // An entry cut off by the end of the data ends the search with nothing, before any
            // later entry is looked at.
            if (!id || !type || !count)
                return std::nullopt;
            if (*id == tag)
                return field(at, quint16(*type), *count);
        }
        return std::nullopt;
    }

private:
    // Values of four bytes or fewer sit in the entry itself; larger ones at
    // the offset it holds.
    std::optional<TiffTags::Field> field(qint64 entry, quint16 type, quint32 count) const
    {
        // Example: three SHORTs take 6 bytes, more than the 4 an entry holds, so they are read
        // from the offset stored at entry + 8.
        const qint64 size = itemSize(type) * qint64(count);
        if (size == 0)
            return std::nullopt;
        qint64 at = entry + 8;
        if (size > 4) {
            const auto offset = u32(entry + 8);
            if (!offset)
                return std::nullopt;
            at = *offset;
        }
        if (!has(at, size))
            return std::nullopt;
        return TiffTags::Field{type, count, slice(at, size), little_};
    }

    QByteArrayView data_;
    bool little_;
};

} // namespace

namespace TiffTags {

std::optional<quint32> Field::number() const
{
    const auto read = [&](auto sample) -> quint32 {
        using T = decltype(sample);
        return littleEndian ? qFromLittleEndian<T>(bytes.data()) : qFromBigEndian<T>(bytes.data());
    };
    switch (type) {
    case 1: // BYTE
        // field() only returns values of at least one item, so the first byte is present.
        return quint8(bytes[0]);
    case 3: // SHORT
        return read(quint16());
    case 4: // LONG
    case 13: // IFD
        return read(quint32());
    default:
        return std::nullopt;
    }
}

bool isTiff(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4));
}

std::optional<Field> find(QByteArrayView tiff, std::initializer_list<quint16> path)
{
    if (!isTiff(tiff))
        return std::nullopt;
    // isTiff has already allowed only "II" or "MM", so anything but "II" is big-endian.
    const bool little = tiff.startsWith(QByteArrayView("II", 2));
    const Reader reader(tiff, little);
    std::optional<quint32> directory = reader.u32(4);
    std::optional<Field> found;
    for (quint16 tag : path) {
        // From the second tag on, the previous field's value is the next directory's offset. A
        // field of a type number() does not read ends the walk.
        if (found)
            directory = found->number();
        if (!directory)
            return std::nullopt;
        found = reader.entry(*directory, tag);
        if (!found)
            return std::nullopt;
    }
    return found;
}

} // namespace TiffTags
