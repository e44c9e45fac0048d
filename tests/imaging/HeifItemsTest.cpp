#include "fixtures/ByteOrder.h"
#include "fixtures/HeifFixtures.h"
#include "fixtures/IsoBoxFixture.h"
#include "imaging/decode/heif/HeifItems.h"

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

// A coded image of `size` pixels in `chromaFormat` (0 grey, 1 for 4:2:0).
Item coded(QSize size, int chromaFormat)
{
    return {"hvc1", {}, {hvcC(size, chromaFormat, chromaFormat), ispe(size)}, {}, true};
}

// A coded image whose properties say other than its coding: its "ispe"
// declares `declared`, its "hvcC" record states `statedChroma`.
Item misdescribed(QSize size, int chromaFormat, QSize declared, int statedChroma)
{
    return {"hvc1", {}, {hvcC(size, chromaFormat, statedChroma), ispe(declared)}, {}, true};
}

// The file with its "ipma" written as some writers do past 127
// properties: 15-bit property indexes (flags 1). The item data moves, which
// only the structure read here does not mind.
QByteArray withWideIndexes(const QByteArray& file)
{
    using namespace IsoBoxFixture;
    const QList<Box> top = boxes(file);
    const auto meta = find(top, "meta");
    QByteArray metaChildren;
    for (const Box& child : children(*meta, fullBoxHeader)) {
        if (child.type != "iprp") {
            metaChildren += child.whole();
            continue;
        }
        const QList<Box> iprp = children(child);
        const QByteArray ipma = find(iprp, "ipma")->payload;
        QByteArray wide = QByteArray("\0\0\0\1", 4) + ipma.sliced(4, 4); // version 0, flags 1
        for (qsizetype at = 8; at < ipma.size();) {
            const int count = quint8(ipma[at + 2]);
            wide += ipma.sliced(at, 3);
            for (int i = 0; i < count; ++i)
                wide += QByteArray(1, char(0x80)) + ipma.sliced(at + 3 + i, 1); // essential
            at += 3 + count;
        }
        metaChildren += box("iprp", find(iprp, "ipco")->whole() + box("ipma", wide));
    }
    return find(top, "ftyp")->whole() + box("meta", meta->payload.first(fullBoxHeader) + metaChildren);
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
        {"an image stating no size", {{"hvc1", {}, {hvcC(small, 0, 0)}, {}, false}}, 1, 96 * 64, true},
        // Its size is unknown, so it counts as small.
        {"an image stating no coding", {{"hvc1", {}, {ispe(small)}, {}, false}}, 1, 0, false},
        // The decoder goes by the coding, whatever the properties say.
        {"an image declaring more pixels than it is coded at", {misdescribed(small, 1, {256, 256}, 1)}, 1, 96 * 64,
         false},
        {"a colour image whose record states grey", {misdescribed(small, 1, small, 0)}, 1, 96 * 64, false},
        {"a grey image whose record states colour", {misdescribed(small, 0, small, 1)}, 1, 96 * 64, true},
        {"grid of four tiles, one small",
         {derived("grid", {2, 3, 4, 5}), coded(tile, 1), coded(tile, 1), coded(tile, 1), coded(small, 1)}, 4, 96 * 64,
         false},
        {"grid naming one tile 10,000 times", {derived("grid", repeated(2, 10000)), coded(small, 1)}, 10000, 96 * 64,
         false},
        {"grid of 1,024 tiles declared large, coded small",
         {derived("grid", repeated(2, 1024)), misdescribed(small, 1, {256, 256}, 1)}, 1024, 96 * 64, false},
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

namespace {

// A grid of `rows` x `columns` cells showing `output`, each cell the one
// tile coded at `coded` whose "ispe" declares `declared`.
QByteArray gridOf(int rows, int columns, QSize output, QSize coded, QSize declared)
{
    return assemble("heic", {"mif1", "heic"},
                    {{"grid", gridData(rows, columns, output), {ispe(output)}, repeated(2, rows * columns)},
                     misdescribed(coded, 1, declared, 1)},
                    1);
}

} // namespace

// libheif lays each tile at its column and row times the declared tile
// size, as large as it is coded, and leaves what no tile covers as it
// allocated it: such a grid shows memory nobody wrote.
TEST(HeifItems, WhetherTheTilesCoverTheGrid)
{
    struct Case {
        const char* name;
        QByteArray file;
        bool covered;
        bool overlapping;
    };
    const QSize tile(256, 256), smaller(255, 255);
    const Case cases[] = {
        {"tiles as declared", gridOf(2, 3, {768, 512}, tile, tile), true, false},
        {"the last column and row cut", gridOf(2, 3, {700, 400}, tile, tile), true, false},
        {"tiles coded larger than declared", gridOf(2, 3, {765, 510}, tile, smaller), true, true},
        {"tiles declared too small for the output", gridOf(2, 3, {768, 512}, tile, smaller), false, false},
        {"tiles coded smaller than declared", gridOf(2, 3, {768, 512}, smaller, tile), false, false},
        {"an output wider than the tiles", gridOf(2, 3, {800, 512}, tile, tile), false, false},
        {"fewer tiles than cells",
         assemble("heic", {"mif1", "heic"},
                  {{"grid", gridData(2, 3, {768, 512}), {ispe({768, 512})}, repeated(2, 5)}, coded(tile, 1)}, 1),
         false, false},
        {"tiles of two sizes",
         assemble("heic", {"mif1", "heic"},
                  {{"grid", gridData(1, 2, {512, 256}), {ispe({512, 256})}, {2, 3}}, coded(tile, 1),
                   coded({256, 128}, 1)},
                  1),
         false, false},
        {"a single image", assemble("heic", {"mif1", "heic"}, {coded(smaller, 1)}, 1), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = primary(c.file);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->covered, c.covered);
        EXPECT_EQ(made->overlapping, c.overlapping);
    }
}

// Item locations whose offsets, lengths and indexes are all 0 bytes wide
// take no room in the box however many extents they count: 65,535 items of
// 65,535 extents each would be billions to list. Such a box means one
// extent (the whole file) at most.
TEST(HeifItems, ItemLocationsOfNoWidthAreNotListed)
{
    const auto be = [](quint64 value, int bytes) {
        QByteArray out(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            out[i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
        return out;
    };
    QByteArray locations = be(0x01000000, 4) + be(0, 2) + be(0xFFFF, 2); // version 1, no widths, 65,535 items
    for (quint32 id = 1; id <= 0xFFFF; ++id)
        locations += be(id, 2) + be(0, 2) + be(0, 2) + be(0xFFFF, 2); // method, reference, extents
    const QByteArray meta = be(0, 4) + box("hdlr", be(0, 8) + "pict" + QByteArray(13, '\0'))
                            + box("pitm", be(0, 4) + be(1, 2))
                            + box("iinf", be(0, 4) + be(1, 2) + box("infe", be(0x02000000, 4) + be(1, 2) + be(0, 2)
                                                                                  + "hvc1" + QByteArray(1, '\0')))
                            + box("iloc", locations);
    const auto made = primary(box("ftyp", QByteArray("heic") + be(0, 4) + "mif1heic") + box("meta", meta));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->whole);
}

namespace {

// Coded data of NAL units, each behind its 4-byte length.
QByteArray units(const QList<QByteArray>& list)
{
    QByteArray data;
    for (const QByteArray& unit : list)
        data += ByteOrder::be32(quint32(unit.size())) + unit;
    return data;
}

// A slice of an IDR picture (type 19) or of another (type 1, which may
// name references); `starts` whether it starts a picture.
QByteArray slice(bool idr = true, bool starts = true)
{
    return QByteArray(idr ? "\x26\x01" : "\x02\x01", 2) + QByteArray(1, starts ? '\xAF' : '\x2F') + "\x12\x34\x80";
}

// A coded image of `coded` pixels declaring `declared`, whose data holds
// `data` (one IDR picture when empty).
Item codedAs(QSize coded, QSize declared, const QByteArray& data = {})
{
    return {"hvc1", data.isEmpty() ? units({slice()}) : data, {hvcC(coded, 1, 1), ispe(declared)}, {}, true};
}

Item alphaOf(quint32 image, QSize coded)
{
    Item alpha = codedAs(coded, coded);
    alpha.properties.append(alphaType());
    alpha.auxiliaryOf = image;
    return alpha;
}

Item gridItem(int rows, int columns, QSize output, quint32 tile)
{
    return {"grid", gridData(rows, columns, output), {ispe(output)}, repeated(tile, rows * columns), false};
}

} // namespace

// What the decoder will do for a picture, from the parameter sets it will
// be handed and the pictures its data starts: every picture of every
// coded image, as often as a grid names it, at the largest size a
// parameter set states; and whether tiles and alpha are coded at the size
// their grid or image declares, a coding block of padding allowed.
TEST(HeifItems, TheDecodersWorkComesFromTheCoding)
{
    struct Case {
        const char* name;
        QList<Item> items;
        bool sized;
        qint64 codedPixels;
        QSize shown;
    };
    const QSize photo(96, 64), tile(256, 256), huge(16384, 16384);
    const qint64 photoPixels = 96 * 64, tilePixels = 256 * 256;
    const Case cases[] = {
        {"one picture", {codedAs(photo, photo)}, true, photoPixels, photo},
        {"three pictures in one image's data", {codedAs(photo, photo, units({slice(), slice(), slice()}))}, true,
         3 * photoPixels, photo},
        {"a slice that continues its picture",
         {codedAs(photo, photo, units({slice(), slice(true, false)}))}, true, photoPixels, photo},
        // It may name 16 references the decoder makes up when absent.
        {"a picture that is not IDR", {codedAs(photo, photo, units({slice(false)}))}, true, 17 * photoPixels, photo},
        // A single image's "ispe" may lie: the decoded picture holds.
        {"one image coded larger than it declares", {codedAs(huge, photo)}, true, huge.width() * qint64(huge.height()),
         huge},
        {"a larger sequence within the data",
         {codedAs(photo, photo, units({sequenceUnit({4096, 4096}, 1), slice()}))}, true, 4096 * 4096, photo},
        {"a sequence within the data that cannot be read",
         {codedAs(photo, photo, units({sequenceUnit(photo, 1).left(8), slice()}))}, false, 0, photo},
        {"grid of tiles as declared", {gridItem(2, 3, {700, 500}, 2), codedAs(tile, tile)}, true, 6 * tilePixels,
         {700, 500}},
        // A phone's crop: the last column shows 6 pixels of its tiles.
        {"grid whose last column shows a few pixels",
         {gridItem(7, 6, {2566, 3313}, 2), codedAs({512, 512}, {512, 512})}, true, 42 * 512 * 512, {2566, 3313}},
        {"tiles coded a coding block larger than declared", {gridItem(2, 2, {500, 500}, 2), codedAs(tile, {250, 250})},
         true, 4 * tilePixels, {500, 500}},
        {"tiles coded more than a coding block larger",
         {gridItem(2, 2, {380, 380}, 2), codedAs(tile, {190, 190})}, false, 4 * tilePixels, {380, 380}},
        {"64 tiles naming one image coded 4096 x 4096",
         {gridItem(8, 8, {2048, 2048}, 2), codedAs({4096, 4096}, tile)}, false, 64 * 4096 * 4096, {2048, 2048}},
        {"64 tiles declared 4096 x 4096, most outside the grid",
         {gridItem(8, 8, {2048, 2048}, 2), codedAs({4096, 4096}, {4096, 4096})}, false, 64 * 4096 * 4096,
         {2048, 2048}},
        {"one tile coded 16384 x 16384 shown 256 x 256", {gridItem(1, 1, tile, 2), codedAs(huge, tile)}, false,
         huge.width() * qint64(huge.height()), tile},
        {"a tile's data holding a larger sequence",
         {gridItem(1, 2, {512, 256}, 2), codedAs(tile, tile, units({sequenceUnit({4096, 4096}, 1), slice()}))}, false,
         2 * 4096 * 4096, {512, 256}},
        {"an alpha channel at its image's size", {codedAs(photo, photo), alphaOf(1, photo)}, true, 2 * photoPixels,
         photo},
        {"an alpha channel coded 16384 x 16384", {codedAs(photo, photo), alphaOf(1, huge)}, false,
         photoPixels + huge.width() * qint64(huge.height()), photo},
        {"a grid's tiles with alpha channels, named twice",
         {gridItem(1, 2, {512, 256}, 2), codedAs(tile, tile), alphaOf(2, tile)}, true, 4 * tilePixels, {512, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = primary(assemble("heic", {"mif1", "heic"}, c.items, 1));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->sized, c.sized);
        EXPECT_EQ(made->codedPixels, c.codedPixels);
        EXPECT_EQ(made->pictureBytes, c.codedPixels * 3 / 2); // 8-bit 4:2:0
        EXPECT_EQ(made->shown, c.shown);
    }
}
