#include "imaging/decode/HeifItems.h"
#include "imaging/HeifFixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace HeifFixtures;

namespace {

bool hevcStill(const QByteArray& file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return HeifItems::primaryIsHevcStill(buffer);
}

// Items without data: only the structure is read.
Item coded(const char* type)
{
    return {type, {}, {}, {}, true};
}

Item derived(const char* type, QList<quint32> inputs)
{
    return {type, {}, {}, inputs, false};
}

// `id` named `times` over.
QList<quint32> repeated(quint32 id, int times)
{
    return QList<quint32>(times, id);
}

} // namespace

TEST(HeifItems, BrandsAndTheCodingOfThePrimaryItem)
{
    struct Case {
        const char* name;
        const char* major;
        QList<QByteArray> compatible;
        QList<Item> items;
        quint32 primary;
        bool expected;
    };
    const QList<QByteArray> heif{"mif1", "heic"};
    const Case cases[] = {
        {"heic", "heic", heif, {coded("hvc1")}, 1, true},
        {"mif1 major", "mif1", heif, {coded("hvc1")}, 1, true},
        {"a HEIF brand only among the compatible", "isom", {"isom", "heix"}, {coded("hvc1")}, 1, true},
        {"msf1 major", "msf1", {"msf1"}, {coded("hvc1")}, 1, true},
        {"no HEIF brand", "isom", {"isom", "mp41"}, {coded("hvc1")}, 1, false},
        {"avif", "avif", {"avif", "mif1"}, {coded("av01")}, 1, false},
        {"jpeg item", "mif1", heif, {coded("jpeg")}, 1, false},
        {"primary is the HEVC one of two", "mif1", heif, {coded("av01"), coded("hvc1")}, 2, true},
        {"primary is the AV1 one of two", "mif1", heif, {coded("hvc1"), coded("av01")}, 2, false},
        {"primary names no item", "mif1", heif, {coded("hvc1")}, 7, false},
        {"grid of HEVC tiles", "heic", heif, {derived("grid", {2, 3}), coded("hvc1"), coded("hvc1")}, 1, true},
        {"grid with an AV1 tile", "heic", heif, {derived("grid", {2, 3}), coded("hvc1"), coded("av01")}, 1, false},
        {"grid without tiles", "heic", heif, {derived("grid", {})}, 1, false},
        {"overlay of HEVC images", "mif1", heif, {derived("iovl", {2, 3}), coded("hvc1"), coded("hvc1")}, 1, true},
        {"identity of a grid", "mif1", heif,
         {derived("iden", {2}), derived("grid", {3}), coded("hvc1")}, 1, true},
        {"derivation deeper than any real file", "mif1", heif,
         {derived("iden", {2}), derived("iden", {3}), derived("iden", {4}), derived("iden", {5}), derived("grid", {6}),
          coded("hvc1")},
         1, false},
        {"derived from itself", "mif1", heif, {derived("iden", {1})}, 1, false},
        // Walked afresh, each level's inputs would multiply: 1000^4 visits.
        {"inputs named over and over at every level", "mif1", heif,
         {derived("grid", repeated(2, 1000)), derived("grid", repeated(3, 1000)), derived("grid", repeated(4, 1000)),
          derived("grid", repeated(5, 1000)), coded("hvc1")},
         1, true},
        {"unknown derivation", "mif1", heif, {derived("tmap", {2}), coded("hvc1")}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hevcStill(assemble(c.major, c.compatible, c.items, c.primary)), c.expected);
    }
}

TEST(HeifItems, AFileCutBeforeTheEndOfItsItemsIsNone)
{
    const QByteArray file =
        assemble("mif1", {"mif1", "heic"}, {derived("grid", {2, 3}), coded("hvc1"), coded("hvc1")}, 1);
    const qsizetype metaEnd = file.indexOf("mdat") - 4;
    ASSERT_TRUE(hevcStill(file));
    for (qsizetype length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(hevcStill(file.left(length)), length >= metaEnd);
    }
}
