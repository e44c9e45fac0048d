/*
 * Tests how IsoBoxes reads ISO box streams: `split` breaks a byte run into typed boxes and stops
 * at the first malformed one, keeping those before it. `readTopLevel` pulls one named top-level
 * box's payload from a device. It yields nothing when the data doesn't start with ftyp, the box is
 * absent or cut short, or the payload exceeds the asked limit.
 */
#include "fixtures/IsoBoxFixture.h"
#include "imaging/decode/heif/IsoBoxes.h"

#include <QBuffer>

#include <gtest/gtest.h>

using IsoBoxFixture::box;
using IsoBoxFixture::largeBox;

namespace {

// Flattens each box to "type:payload" so each case's expectation is one string list.
QList<QByteArray> types(const QList<IsoBoxes::Box>& boxes)
{
    QList<QByteArray> out;
    for (const IsoBoxes::Box& b : boxes)
        out.append(b.type + ":" + b.payload.toByteArray());
    return out;
}

// The default 1024-byte limit is what makes the 5000-byte mdat below come back empty.
std::optional<QByteArray> topLevel(const QByteArray& file, const char* type, qint64 maxPayload = 1024)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return IsoBoxes::readTopLevel(buffer, type, maxPayload);
}

} // namespace

TEST(IsoBoxes, SplitsSizedBoxesAndStopsAtABrokenOne)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"two boxes", box("abcd", "12") + box("efgh", ""), {"abcd:12", "efgh:"}},
        {"a 64-bit size", largeBox("wide", "xyz") + box("next", "1"), {"wide:xyz", "next:1"}},
        {"size 0 runs to the end", box("head", "1") + QByteArray("\0\0\0\0last", 8) + "rest", {"head:1", "last:rest"}},
        {"past the end", box("good", "1") + QByteArray("\0\0\0\x40" "long" "short", 13), {"good:1"}},
        {"size smaller than its header", QByteArray("\0\0\0\4tiny", 8), {}},
        {"a cut header", box("good", "") + QByteArray("\0\0", 2), {"good:"}},
        {"64-bit size past qint64", QByteArray("\0\0\0\1huge\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(types(IsoBoxes::split(c.bytes)), c.expected);
    }
}

TEST(IsoBoxes, ReadsATopLevelBoxWithoutTheOnesBefore)
{
    const QByteArray ftyp = box("ftyp", QByteArray("mif1\0\0\0\0heic", 12));
    const QByteArray file = ftyp + largeBox("mdat", QByteArray(5000, 'x')) + box("meta", "items");
    EXPECT_EQ(topLevel(file, "meta"), QByteArray("items"));
    EXPECT_EQ(topLevel(file, "ftyp"), QByteArray("mif1\0\0\0\0heic", 12));
    EXPECT_EQ(topLevel(file, "moov"), std::nullopt);
    EXPECT_EQ(topLevel(file, "mdat"), std::nullopt) << "larger than asked for";
    EXPECT_EQ(topLevel(box("meta", "items") + ftyp, "meta"), std::nullopt) << "not starting with ftyp";
    EXPECT_EQ(topLevel(ftyp + box("meta", "items").left(10), "meta"), std::nullopt) << "cut short";
    EXPECT_EQ(topLevel(QByteArray(), "ftyp"), std::nullopt);
}
