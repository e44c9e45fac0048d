#include "fixtures/HeifFixtures.h"
#include "imaging/decode/HeifItems.h"
#include "imaging/decode/IsoBoxes.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace HeifFixtures;

namespace {

std::optional<HeifItems::Primary> primary(const QByteArray& file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return HeifItems::hevcStill(buffer);
}

bool hevcStill(const QByteArray& file)
{
    return primary(file).has_value();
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

// A HEVC decoder configuration: only its chroma format (0 grey, 1 for
// 4:2:0) matters here.
QByteArray hvcC(int chromaFormat)
{
    QByteArray payload(23, '\0');
    payload[0] = 1;
    payload[16] = char(0xFC | chromaFormat);
    return box("hvcC", payload);
}

// A coded image of `size` pixels.
Item coded(QSize size, int chromaFormat)
{
    return {"hvc1", {}, {hvcC(chromaFormat), ispe(size)}, {}, true};
}

// The file with its "ipma" written as some writers do past 127
// properties: 15-bit property indexes (flags 1). The item data moves, which
// only the structure read here does not mind.
QByteArray withWideIndexes(const QByteArray& file)
{
    const QList<IsoBoxes::Box> top = IsoBoxes::split(file);
    const auto meta = IsoBoxes::find(top, "meta");
    QByteArray children;
    for (const IsoBoxes::Box& child : IsoBoxes::split(meta->payload.sliced(4))) {
        if (child.type != "iprp") {
            children += box(child.type.constData(), child.payload.toByteArray());
            continue;
        }
        const QList<IsoBoxes::Box> iprp = IsoBoxes::split(child.payload);
        const QByteArrayView ipma = IsoBoxes::find(iprp, "ipma")->payload;
        QByteArray wide = QByteArray("\0\0\0\1", 4) + ipma.sliced(4, 4).toByteArray(); // version 0, flags 1
        for (qsizetype at = 8; at < ipma.size();) {
            const int count = quint8(ipma[at + 2]);
            wide += ipma.sliced(at, 3).toByteArray();
            for (int i = 0; i < count; ++i)
                wide += QByteArray(1, char(0x80)) + ipma.sliced(at + 3 + i, 1).toByteArray(); // essential
            at += 3 + count;
        }
        children += box("iprp", box("ipco", IsoBoxes::find(iprp, "ipco")->payload.toByteArray()) + box("ipma", wide));
    }
    return box("ftyp", IsoBoxes::find(top, "ftyp")->payload.toByteArray())
           + box("meta", meta->payload.first(4).toByteArray() + children);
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

// What the primary image is made of, as a decode will meet it: how many
// coded images (tiles) it decodes, the smallest of them, and whether all of
// them hold grey samples.
TEST(HeifItems, WhatThePrimaryImageIsMadeOf)
{
    struct Case {
        const char* name;
        QList<Item> items;
        qint64 codedImages;
        qint64 smallestPixels;
        bool grey;
    };
    const QSize tile(512, 512), small(96, 64);
    const Case cases[] = {
        {"one colour image", {coded(small, 1)}, 1, 96 * 64, false},
        {"one grey image", {coded(small, 0)}, 1, 96 * 64, true},
        {"an image stating no size", {{"hvc1", {}, {hvcC(0)}, {}, false}}, 1, 0, true},
        {"an image stating no coding", {{"hvc1", {}, {ispe(small)}, {}, false}}, 1, 96 * 64, false},
        {"grid of four tiles, one small",
         {derived("grid", {2, 3, 4, 5}), coded(tile, 1), coded(tile, 1), coded(tile, 1), coded(small, 1)}, 4, 96 * 64,
         false},
        {"grid naming one tile 10,000 times", {derived("grid", repeated(2, 10000)), coded(small, 1)}, 10000, 96 * 64,
         false},
        {"grid of grey tiles", {derived("grid", {2, 3, 2}), coded(tile, 0), coded(small, 0)}, 3, 96 * 64, true},
        {"grid with one colour tile", {derived("grid", {2, 3}), coded(tile, 0), coded(tile, 1)}, 2, 512 * 512, false},
        {"identity of a grey grid", {derived("iden", {2}), derived("grid", {3, 3}), coded(tile, 0)}, 2, 512 * 512,
         true},
        // The canvas has a colour of its own.
        {"overlay of grey images", {derived("iovl", {2, 3}), coded(tile, 0), coded(small, 0)}, 2, 96 * 64, false},
        {"grids of grids", {derived("grid", repeated(2, 30)), derived("grid", repeated(3, 40)), coded(small, 1)},
         1200, 96 * 64, false},
    };
    for (const Case& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? ", 15-bit property indexes" : ""));
            const QByteArray file = assemble("mif1", {"mif1", "heic"}, c.items, 1);
            const auto made = primary(wide ? withWideIndexes(file) : file);
            ASSERT_TRUE(made);
            EXPECT_EQ(made->codedImages, c.codedImages);
            EXPECT_EQ(made->smallestPixels, c.smallestPixels);
            EXPECT_EQ(made->grey, c.grey);
        }
    }
}
