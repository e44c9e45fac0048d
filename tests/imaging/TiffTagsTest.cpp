#include "imaging/decode/exif/TiffTags.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace {

// A BigTIFF's bytes: the 16-byte header ("II+\0", offset size 8, 0, the
// first directory's offset), then that directory, little-endian.
class BigTiff {
public:
    explicit BigTiff(quint16 offsetSize = 8)
    {
        bytes_ = QByteArray("II+\0", 4) + u16(offsetSize) + u16(0) + u64(16);
    }

    // A directory at offset 16 of `entries` (each tag, type, count and its
    // 8-byte value or offset), its entry count stated as `declared`.
    struct Entry {
        quint16 tag;
        quint16 type;
        quint64 count;
        quint64 value;
    };
    BigTiff& directory(const QList<Entry>& entries, std::optional<quint64> declared = std::nullopt)
    {
        bytes_ += u64(declared.value_or(quint64(entries.size())));
        for (const Entry& e : entries)
            bytes_ += u16(e.tag) + u16(e.type) + u64(e.count) + u64(e.value);
        bytes_ += u64(0); // no next directory
        return *this;
    }
    BigTiff& then(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    qint64 size() const { return bytes_.size(); }
    QByteArray bytes() const { return bytes_; }

    static QByteArray u16(quint16 v) { return bytesOf(v); }
    static QByteArray u64(quint64 v) { return bytesOf(v); }

private:
    template <typename T>
    static QByteArray bytesOf(T v)
    {
        QByteArray out(sizeof(T), '\0');
        qToLittleEndian(v, out.data());
        return out;
    }
    QByteArray bytes_;
};

constexpr quint16 undefinedType = 7, shortType = 3, long8Type = 16, ifd8Type = 18;
constexpr quint16 iccTag = 34675, exifDirectory = 0x8769, colorSpace = 0xA001;
constexpr quint64 huge = std::numeric_limits<quint64>::max();

} // namespace

// A BigTIFF's fields are found as a classic TIFF's are, values inside the
// entry up to 8 bytes and pointers of 8 bytes followed; every offset and
// count the file states is checked against the data, so none of them can
// reach outside it or cost more than the data holds.
TEST(TiffTags, BigTiffFieldsStayInsideTheData)
{
    const QByteArray profile(40, 'p');
    // One entry: its directory takes 8 + 20 + 8 bytes after the header.
    constexpr quint64 afterOneEntry = 16 + 8 + 20 + 8;
    const struct {
        const char* name;
        QByteArray tiff;
        QList<quint16> path;
        QByteArray expected; // empty: not found
    } cases[] = {
        {"a value at its offset",
         BigTiff().directory({{iccTag, undefinedType, 40, afterOneEntry}}).then(profile).bytes(), {iccTag}, profile},
        {"a value of 8 bytes inside its entry",
         BigTiff().directory({{iccTag, undefinedType, 8, 0x3837363534333231}}).bytes(), {iccTag}, "12345678"},
        {"an EXIF directory behind an IFD8 pointer",
         BigTiff()
             .directory({{exifDirectory, ifd8Type, 1, afterOneEntry}})
             .then(BigTiff::u64(1) + BigTiff::u16(colorSpace) + BigTiff::u16(shortType) + BigTiff::u64(1)
                   + BigTiff::u64(2) + BigTiff::u64(0))
             .bytes(),
         {exifDirectory, colorSpace}, QByteArray("\x02\0", 2)},
        {"a value running past the end",
         BigTiff().directory({{iccTag, undefinedType, 40, afterOneEntry}}).then(profile.left(39)).bytes(), {iccTag},
         {}},
        {"an offset beyond any file",
         BigTiff().directory({{iccTag, undefinedType, 40, huge - 8}}).then(profile).bytes(), {iccTag}, {}},
        {"a count whose bytes overflow",
         BigTiff().directory({{iccTag, long8Type, huge / 4, afterOneEntry}}).then(profile).bytes(), {iccTag}, {}},
        {"more entries declared than the data holds, the tag missing",
         BigTiff().directory({{colorSpace, shortType, 1, 1}}, huge).bytes(), {iccTag}, {}},
        {"a pointer back to its own directory", BigTiff().directory({{exifDirectory, long8Type, 1, 16}}).bytes(),
         {exifDirectory, exifDirectory, iccTag}, {}},
        {"a first directory beyond the data",
         BigTiff().bytes().replace(8, 8, BigTiff::u64(huge)) + QByteArray(40, '\0'), {iccTag}, {}},
        {"an offset size other than 8",
         BigTiff(4).directory({{iccTag, undefinedType, 40, afterOneEntry}}).then(profile).bytes(), {iccTag}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TiffTags::isTiff(c.tiff));
        EXPECT_FALSE(TiffTags::isClassic(c.tiff)); // never taken as an EXIF block
        std::optional<TiffTags::Field> field;
        switch (c.path.size()) {
        case 1:
            field = TiffTags::find(c.tiff, {c.path[0]});
            break;
        case 2:
            field = TiffTags::find(c.tiff, {c.path[0], c.path[1]});
            break;
        default:
            field = TiffTags::find(c.tiff, {c.path[0], c.path[1], c.path[2]});
        }
        EXPECT_EQ(field ? field->bytes.toByteArray() : QByteArray(), c.expected);
    }
}

// The numbers of an entry, as the strip and tile checks read them from the
// same walk as every other field: SHORT, LONG and LONG8 lists in the entry
// or at its offset, an empty list told from a missing one, and nothing for
// other types or values outside the data.
TEST(TiffTags, NumbersOfAnEntry)
{
    constexpr quint16 offsets = 273, counts = 279, longType = 4, rationalType = 5;
    constexpr quint64 afterOneEntry = 16 + 8 + 20 + 8;
    const QByteArray twoLong8 = BigTiff::u64(1000) + BigTiff::u64(2000);
    const struct {
        const char* name;
        QByteArray tiff;
        std::optional<std::vector<quint64>> expected;
    } cases[] = {
        {"LONG8 numbers at their offset",
         BigTiff().directory({{offsets, long8Type, 2, afterOneEntry}}).then(twoLong8).bytes(),
         std::vector<quint64>{1000, 2000}},
        {"SHORT numbers inside the entry",
         BigTiff().directory({{offsets, shortType, 3, 0x0000000300020001}}).bytes(), std::vector<quint64>{1, 2, 3}},
        {"LONG numbers filling the entry", BigTiff().directory({{offsets, longType, 2, 0x0000000700000009}}).bytes(),
         std::vector<quint64>{9, 7}},
        {"no numbers", BigTiff().directory({{offsets, longType, 0, 0}}).bytes(), std::vector<quint64>{}},
        {"numbers past the end",
         BigTiff().directory({{offsets, long8Type, 3, afterOneEntry}}).then(twoLong8).bytes(), std::nullopt},
        {"a type that holds no such numbers",
         BigTiff().directory({{offsets, rationalType, 1, afterOneEntry}}).then(twoLong8).bytes(), std::nullopt},
        {"the entry missing", BigTiff().directory({{counts, longType, 1, 5}}).bytes(), std::nullopt},
        {"more entries declared than the data holds, the entry among those it holds",
         BigTiff().directory({{offsets, longType, 1, 5}}, huge).bytes(), std::vector<quint64>{5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto directory = TiffTags::Directory::first(c.tiff);
        ASSERT_TRUE(directory);
        EXPECT_EQ(directory->numbers(offsets), c.expected);
    }
    // A field of no items is no value to read.
    EXPECT_FALSE(TiffTags::Directory::first(cases[3].tiff)->find(offsets));
}
