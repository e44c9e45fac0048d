#include "imaging/decode/exif/TiffTags.h"

#include <QtEndian>

#include <iterator>

namespace {

// Bytes an item of each TIFF type takes (types 1 to 18, BigTIFF's 8-byte
// integers last); 0 for unknown ones.
qint64 itemSize(quint16 type)
{
    static constexpr qint64 sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < std::size(sizes) ? sizes[type] : 0;
}

// The layout of the two forms: classic TIFF counts entries in 2 bytes and
// holds 4-byte counts and offsets; BigTIFF uses 8 bytes for each.
struct Form {
    qint64 wide; // bytes of a count or an offset
    qint64 entries; // bytes of a directory's entry count
    qint64 entry; // bytes of an entry
};
constexpr Form classic{4, 2, 12};
constexpr Form big{8, 8, 20};

class Reader {
public:
    // Nothing when `data` starts as neither form does.
    static std::optional<Reader> of(QByteArrayView data)
    {
        const bool little = data.startsWith(QByteArrayView("II", 2));
        if (TiffTags::isClassic(data))
            return Reader(data, little, classic);
        if (!TiffTags::isTiff(data))
            return std::nullopt;
        const Reader reader(data, little, big);
        // After the version: the offset size (8) and a zero.
        if (reader.number(4, 2) != 8u || reader.number(6, 2) != 0u)
            return std::nullopt;
        return reader;
    }

    std::optional<quint64> firstDirectory() const { return number(form_.wide, form_.wide); }

    // The entry for `tag` in the directory at `directory`.
    std::optional<TiffTags::Field> entry(quint64 directory, quint16 tag) const
    {
        if (directory > quint64(data_.size()))
            return std::nullopt;
        const auto entries = number(qint64(directory), form_.entries);
        if (!entries)
            return std::nullopt;
        const qint64 first = qint64(directory) + form_.entries;
        // An entry past the data ends the walk, so a count of any size costs
        // no more than the data holds.
        for (quint64 i = 0; i < *entries; ++i) {
            const qint64 at = first + form_.entry * qint64(i);
            if (!has(at, form_.entry))
                return std::nullopt;
            const auto id = number(at, 2), type = number(at + 2, 2), count = number(at + 4, form_.wide);
            if (*id == tag)
                return field(at, quint16(*type), *count);
        }
        return std::nullopt;
    }

private:
    Reader(QByteArrayView data, bool little, Form form) : data_(data), little_(little), form_(form) {}

    bool has(qint64 at, qint64 count) const
    {
        return at >= 0 && count >= 0 && count <= data_.size() && at <= data_.size() - count;
    }

    // An unsigned number of `bytes` (2, 4 or 8) at `at`.
    std::optional<quint64> number(qint64 at, qint64 bytes) const
    {
        if (!has(at, bytes))
            return std::nullopt;
        const char* p = data_.data() + at;
        switch (bytes) {
        case 2:
            return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
        case 4:
            return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
        default:
            return little_ ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
        }
    }

    // Values that fit the entry's last field sit in it; larger ones at the
    // offset it holds.
    std::optional<TiffTags::Field> field(qint64 entry, quint16 type, quint64 count) const
    {
        const qint64 item = itemSize(type);
        if (item == 0 || count == 0 || count > quint64(data_.size() / item))
            return std::nullopt;
        const qint64 size = item * qint64(count);
        const qint64 value = entry + 4 + form_.wide;
        qint64 at = value;
        if (size > form_.wide) {
            const auto offset = number(value, form_.wide);
            if (!offset || *offset > quint64(data_.size()))
                return std::nullopt;
            at = qint64(*offset);
        }
        if (!has(at, size))
            return std::nullopt;
        return TiffTags::Field{type, count, data_.sliced(at, size), little_};
    }

    QByteArrayView data_;
    bool little_;
    Form form_;
};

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

std::optional<Field> find(QByteArrayView tiff, std::initializer_list<quint16> path)
{
    const auto reader = Reader::of(tiff);
    if (!reader)
        return std::nullopt;
    std::optional<quint64> directory = reader->firstDirectory();
    std::optional<Field> found;
    for (quint16 tag : path) {
        if (found)
            directory = found->number();
        if (!directory)
            return std::nullopt;
        found = reader->entry(*directory, tag);
        if (!found)
            return std::nullopt;
    }
    return found;
}

} // namespace TiffTags
