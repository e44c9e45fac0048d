#include "fixtures/HeifFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <functional>

using namespace HeifFixtures;
using namespace ImagingFixtures;

namespace {

const QColor red(220, 30, 30), green(30, 200, 40), blue(30, 40, 220), yellow(230, 220, 40), grey(128, 128, 128);

QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Four flat quadrants: any wrong turn or mirror moves a colour.
QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, red);
    painter.fillRect(w, 0, size.width() - w, h, green);
    painter.fillRect(0, h, w, size.height() - h, blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, yellow);
    return image;
}

bool near(QColor actual, QColor expected, int tolerance = 16)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance
           && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// A file libheif writes from its encoder; empty without one.
QByteArray encoded(const std::function<void(Encoder&)>& fill)
{
    Encoder encoder;
    if (!encoder.ok())
        return {};
    fill(encoder);
    return encoder.bytes();
}

// A 2 x 2 grid of flat 64-pixel tiles cut to 120 x 100, as phones store
// their photos.
QByteArray grid(const char* majorBrand)
{
    QList<Item> items{{"grid", gridData(2, 2, {120, 100}), {ispe({120, 100})}, {2, 3, 4, 5}}};
    for (const QColor& colour : {red, green, blue, yellow}) {
        const auto tile = coded(flat({64, 64}, colour));
        if (!tile)
            return {};
        items.append({"hvc1", tile->data, tile->properties, {}, true});
    }
    return assemble(majorBrand, {"mif1", "heic"}, items, 1);
}

// One coded tile named `rows` x `columns` times, as a grid of `output`
// pixels (all of the tiles when empty): a small file however many tiles.
QByteArray repeatedTileGrid(const QImage& tile, int rows, int columns, QSize output = {})
{
    const auto coded = HeifFixtures::coded(tile);
    if (!coded)
        return {};
    if (output.isEmpty())
        output = QSize(tile.width() * columns, tile.height() * rows);
    return HeifFixtures::repeatedTileGrid(*coded, rows, columns, output);
}

// Two flat images laid on a grey 160 x 100 canvas.
QByteArray overlay()
{
    const auto first = coded(flat({64, 64}, red));
    const auto second = coded(flat({64, 64}, blue));
    if (!first || !second)
        return {};
    return assemble("mif1", {"mif1", "heic"},
                    {{"iovl", overlayData({160, 100}, grey.rgba(), {{0, 0}, {96, 36}}), {ispe({160, 100})}, {2, 3}},
                     {"hvc1", first->data, first->properties, {}, true},
                     {"hvc1", second->data, second->properties, {}, true}},
                    1);
}

// An image track only: no still image (no "meta") to show.
QByteArray sequenceOnly()
{
    return box("ftyp", QByteArray("msf1") + QByteArray(4, '\0') + "msf1hevciso8")
           + box("moov", box("mvhd", QByteArray(100, '\0'))) + box("mdat", QByteArray(64, '\x11'));
}

QString writeCase(const ScopedLibrary& library, const char* name, const QByteArray& bytes)
{
    return library.write(QString::fromLatin1(name), bytes);
}

struct NamedFile {
    const char* name;
    QByteArray bytes;
};

// Each file, brought in and shown as a thumbnail, is unreadable.
void expectEachUnreadable(const QList<NamedFile>& files)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const NamedFile& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = writeCase(library, file.name, file.bytes);
        expectUnreadable([&] { pipeline.inspectNow(ImportedFile{path}); });
        expectUnreadable([&] { pipeline.thumbnailNow(QString::fromLatin1(file.name), 240); });
    }
}

} // namespace

TEST(HeifForms, StillFormsDecodeAsTheirPrimaryImage)
{
    struct Sample {
        QPoint at;
        QColor colour;
    };
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        QSize size;
        QList<Sample> samples;
        QString brand = {}; // the camera make its EXIF block gives
    };
    QImage translucent(96, 64, QImage::Format_ARGB32);
    translucent.fill(QColor(30, 40, 220, 128));
    const Case cases[] = {
        {"heic.heic", [] { return single({flat({96, 64}, red)}); }, {96, 64}, {{{48, 32}, red}}},
        {"major-mif1.HIF",
         [] {
             return withMajorBrand(encoded([](Encoder& encoder) {
                                       encoder.addExif(encoder.add({flat({96, 64}, green)}),
                                                       exifTiffData({{"Exif.Image.Make", QStringLiteral("Fujifilm")}}));
                                   }),
                                   "mif1");
         },
         {96, 64},
         {{{48, 32}, green}},
         QStringLiteral("Fujifilm")},
        {"ten-bit-heix.heif",
         [] { return withMajorBrand(single({quadrants({96, 64}), 1, 10}), "heix"); },
         {96, 64},
         {{{24, 16}, red}, {{72, 16}, green}, {{24, 48}, blue}, {{72, 48}, yellow}}},
        {"grid.heic", [] { return grid("heic"); }, {120, 100},
         {{{30, 30}, red}, {{95, 30}, green}, {{30, 85}, blue}, {{95, 85}, yellow}}},
        {"grid-mif1.heic", [] { return grid("mif1"); }, {120, 100}, {{{30, 30}, red}, {{95, 85}, yellow}}},
        {"grid-of-one-tile-repeated.heic", [] { return repeatedTileGrid(flat({64, 64}, green), 3, 3); }, {192, 192},
         {{{20, 20}, green}, {{100, 100}, green}, {{180, 180}, green}}},
        // A phone's 12-MP photo: 8 x 6 tiles of 512 px, the last column and row cut.
        {"phone-grid.heic", [] { return repeatedTileGrid(flat({512, 512}, blue), 6, 8, {4032, 3024}); }, {4032, 3024},
         {{{20, 20}, blue}, {{2000, 1500}, blue}, {{4020, 3010}, blue}}},
        // The most tiles under 256 x 256 px a grid may have: small pictures have a few.
        {"grid-of-64-small-tiles.heic", [] { return repeatedTileGrid(flat({64, 48}, yellow), 8, 8); }, {512, 384},
         {{{20, 20}, yellow}, {{500, 380}, yellow}}},
        {"overlay.heif", overlay, {160, 100},
         {{{32, 32}, red}, {{128, 68}, blue}, {{135, 15}, grey}, {{20, 85}, grey}}},
        {"alpha.heic", [&] { return single({translucent}); }, {96, 64}, {{{48, 32}, QColor(30, 40, 220, 128)}}},
        {"premultiplied-alpha.heic", [&] { return single({translucent, 1, 8, true}); }, {96, 64},
         {{{48, 32}, QColor(30, 40, 220, 128)}}},
        {"thumbnail.heic",
         [] {
             return encoded([](Encoder& encoder) {
                 encoder.addThumbnail(encoder.add({flat({96, 64}, red)}), flat({48, 32}, green));
             });
         },
         {96, 64},
         {{{48, 32}, red}}},
        {"burst.heic",
         [] {
             return withMajorBrand(encoded([](Encoder& encoder) {
                                       encoder.add({flat({64, 64}, red)});
                                       encoder.setPrimary(encoder.add({flat({96, 64}, blue)}));
                                   }),
                                   "msf1");
         },
         {96, 64},
         {{{48, 32}, blue}}},
        {"still-and-track.heic",
         [] {
             return withMajorBrand(single({flat({96, 64}, yellow)}), "msf1")
                    + box("moov", box("mvhd", QByteArray(100, '\0')));
         },
         {96, 64},
         {{{48, 32}, yellow}}},
    };
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.make();
        if (bytes.isEmpty())
            GTEST_SKIP() << "no HEVC encoder";
        const QString path = writeCase(library, c.name, bytes);
        try {
            const QImage image = pipeline.thumbnailNow(QString::fromLatin1(c.name), 4096);
            EXPECT_EQ(image.size(), c.size);
            for (const Sample& sample : c.samples)
                EXPECT_TRUE(image.size() == c.size && near(image.pixelColor(sample.at), sample.colour))
                    << sample.at.x() << "," << sample.at.y() << " "
                    << image.pixelColor(sample.at).name(QColor::HexArgb).toStdString();
            const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
            EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(c.size));
            EXPECT_EQ(item.settings.layers[LayerIndex::brand].text, c.brand);
        } catch (const PipelineError&) {
            ADD_FAILURE() << "unreadable";
        }
    }
}

// Phones and cameras write grids of more than 64 tiles when the tiles are
// large: up to 1,024 of at least 256 x 256 px are read.
TEST(HeifForms, GridsOfManyLargeTilesRead)
{
    const struct Case {
        const char* name;
        int rows;
        int columns;
    } cases[] = {{"9x9.heic", 9, 9}, {"1024-tiles.heic", 32, 32}};
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = repeatedTileGrid(flat({256, 256}, green), c.rows, c.columns);
        if (bytes.isEmpty())
            GTEST_SKIP() << "no HEVC encoder";
        const QString path = writeCase(library, c.name, bytes);
        try {
            const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
            EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(256 * c.columns, 256 * c.rows));
            const QImage thumbnail = pipeline.thumbnailNow(QString::fromLatin1(c.name), 240);
            ASSERT_FALSE(thumbnail.isNull());
            for (const QPoint at : {QPoint(0, 0), QPoint(thumbnail.width() / 2, thumbnail.height() / 2),
                                    QPoint(thumbnail.width() - 1, thumbnail.height() - 1)})
                EXPECT_TRUE(near(thumbnail.pixelColor(at), green)) << at.x() << "," << at.y();
        } catch (const PipelineError&) {
            ADD_FAILURE() << "unreadable";
        }
    }
}

// Tiles coded at 256 px in a grid that declares them 255: libheif lays them
// 255 px apart, so each overlaps the next by a column and a row. Whichever
// is laid last shows along the seam, the same every time: each tile cut to
// the size the grid declares.
TEST(HeifForms, TilesCodedLargerThanDeclaredShowTheSamePictureEveryTime)
{
    const QImage pixels = noisyImage(256, 256);
    const auto tile = coded(pixels);
    if (!tile)
        GTEST_SKIP() << "no HEVC encoder";
    const QImage alone =
        ColourFixtures::decoded(assemble("heic", {"mif1", "heic"}, {{"hvc1", tile->data, tile->properties, {}}}, 1));
    ASSERT_EQ(alone.size(), pixels.size());
    const int rows = 4, columns = 4, step = 255;
    QImage expected(columns * step, rows * step, QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                painter.drawImage(QPoint(column * step, row * step), alone, QRect(0, 0, step, step));
    }
    const QByteArray grid = HeifFixtures::repeatedTileGrid(withProperty(*tile, "ispe", ispe({step, step})), rows,
                                                           columns, expected.size());
    for (int decode = 0; decode < 3; ++decode) {
        SCOPED_TRACE(decode);
        const QImage image = ColourFixtures::decoded(grid);
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_TRUE(image == expected) << "differs from the tiles laid in order";
    }
}

TEST(HeifForms, ContainerOrientationAppliesOnceWhateverTheExifSays)
{
    const QImage stored = quadrants({96, 64});
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QImage expected = writeTurnedJpeg(library.filePath(QStringLiteral("reference.jpg")), stored, orientation);

        // The EXIF block inside says another orientation: it must be ignored.
        const QByteArray heif = withMajorBrand(
            encoded([&](Encoder& encoder) {
                encoder.addExif(encoder.add({stored, orientation}),
                                exifTiffData({{"Exif.Image.Orientation", QString::number(orientation % 8 + 1)}}));
            }),
            "mif1");
        if (heif.isEmpty())
            GTEST_SKIP() << "no HEVC encoder";
        const QString path = library.write(QStringLiteral("turned.heic"), heif);
        const QImage image = pipeline.thumbnailNow(QStringLiteral("turned.heic"), 4096);
        ASSERT_EQ(image.size(), expected.size());
        const int w = image.width(), h = image.height();
        for (const QPoint at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                                QPoint(3 * w / 4, 3 * h / 4)})
            EXPECT_TRUE(near(image.pixelColor(at), expected.pixelColor(at), 30)) << at.x() << "," << at.y();
        const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
        EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(expected.size()));
    }
}

TEST(HeifForms, OtherCodingsAndBrokenFilesAreUnreadable)
{
    const QByteArray heic = single({flat({96, 64}, red)});
    if (heic.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    QByteArray missingPrimary = grid("mif1");
    missingPrimary.replace(missingPrimary.indexOf("pitm") + 8, 2, QByteArray("\x00\x09", 2));
    QList<NamedFile> cases{
        {"sequence-only.heic", sequenceOnly()},
        {"no-heif-brand.heic", assemble("isom", {"isom", "mp41"}, {{"hvc1", {}, {}, {}, false}}, 1)},
        {"primary-missing.heic", missingPrimary},
        {"truncated.heic", withMajorBrand(heic, "mif1").left(heic.size() / 2)},
        {"ftyp-only.heic", heic.left(heic.indexOf("meta") - 4)},
        {"grid-of-nothing.heic", assemble("mif1", {"mif1", "heic"}, {{"grid", gridData(1, 1, {64, 64}), {}, {}}}, 1)},
        {"grid-of-itself.heic",
         assemble("mif1", {"mif1", "heic"}, {{"grid", gridData(1, 1, {64, 64}), {ispe({64, 64})}, {1}}}, 1)},
    };
    // One small tile repeated 200 x 200 times: 164 million pixels declared,
    // past what one decode may hold.
    cases.append({"grid-past-the-pixel-bound.heic", repeatedTileGrid(flat({64, 64}, red), 200, 200)});
    // Within the pixel bound, yet more tiles than any camera or phone
    // writes, each costing a decoder's set-up: tiny ones, tiles of a
    // quarter of a phone's, and more small ones than small pictures have.
    cases.append({"grid-of-10000-tiny-tiles.heic", repeatedTileGrid(flat({96, 64}, red), 100, 100)});
    cases.append({"grid-of-1025-tiles.heic", repeatedTileGrid(flat({256, 256}, red), 25, 41)});
    cases.append({"grid-of-65-small-tiles.heic", repeatedTileGrid(flat({64, 48}, red), 5, 13)});
    // Tiles coded small whose "ispe" declares them large: the decoder's work
    // goes by the coding, and they would cover a fraction of the grid.
    if (const auto small = coded(flat({96, 64}, red)))
        cases.append({"grid-of-1024-small-tiles-declared-large.heic",
                      HeifFixtures::repeatedTileGrid(withProperty(*small, "ispe", ispe({256, 256})), 32, 32,
                                                     {8192, 8192})});
    // Tiles of 256 px declared 255: laid 255 px apart, they leave the grid's
    // last column and row of pixels uncovered.
    if (const auto tile = coded(flat({256, 256}, red)))
        cases.append({"grid-its-tiles-leave-uncovered.heic",
                      HeifFixtures::repeatedTileGrid(withProperty(*tile, "ispe", ispe({255, 255})), 2, 3,
                                                     {768, 512})});
    // A picture libheif itself decodes here, yet not a photo of ours: AV1.
    Encoder av1(heif_compression_AV1);
    if (av1.ok() && av1.add({noisyImage(96, 64)})) {
        cases.append({"photo.avif", av1.bytes()});
        cases.append({"avif-as-heic.heic", withMajorBrand(av1.bytes(), "mif1")});
        const auto hevcTile = coded(flat({64, 64}, red));
        const auto av1Tile = coded(noisyImage(64, 64), heif_compression_AV1);
        if (hevcTile && av1Tile)
            cases.append({"grid-with-an-av1-tile.heic",
                          assemble("mif1", {"mif1", "heic"},
                                   {{"grid", gridData(1, 2, {128, 64}), {ispe({128, 64})}, {2, 3}},
                                    {"hvc1", hevcTile->data, hevcTile->properties, {}, true},
                                    {"av01", av1Tile->data, av1Tile->properties, {}, true}},
                                   1)});
    }
    expectEachUnreadable(cases);
}

// A file cut short shows no part of a picture: whether the cut falls in the
// item descriptions, in a single image's data or in one tile of a grid, the
// photo is unreadable.
TEST(HeifForms, FilesCutShortAreUnreadable)
{
    const auto photo = coded(noisyImage(96, 64));
    const auto tile = coded(noisyImage(64, 64));
    if (!photo || !tile)
        GTEST_SKIP() << "no HEVC encoder";
    const QList<QByteArray> heif{"mif1", "heic"};
    const QByteArray still = assemble("heic", heif, {{"hvc1", photo->data, photo->properties, {}, false}}, 1);
    QList<Item> tiles{{"grid", gridData(2, 2, {120, 100}), {ispe({120, 100})}, {2, 3, 4, 5}}};
    for (int i = 0; i < 4; ++i)
        tiles.append({"hvc1", tile->data, tile->properties, {}, true});
    const QByteArray grid = assemble("heic", heif, tiles, 1);
    // Item data lies in "mdat" in item order: the grid's own, then the tiles'.
    const qsizetype stillData = still.indexOf("mdat") + 4;
    const qsizetype firstTile = grid.indexOf("mdat") + 4 + tiles[0].data.size();
    const qsizetype lastTile = firstTile + 3 * tile->data.size();
    expectEachUnreadable({
        {"cut-inside-the-meta-box.heic", still.left(still.indexOf("iloc"))},
        {"cut-at-the-start-of-the-data.heic", still.left(stillData)},
        {"cut-in-the-middle-of-the-data.heic", still.left(stillData + photo->data.size() / 2)},
        {"cut-one-byte-before-the-end.heic", still.chopped(1)},
        {"grid-cut-inside-the-first-tile.heic", grid.left(firstTile + tile->data.size() / 2)},
        {"grid-cut-inside-the-last-tile.heic", grid.left(lastTile + tile->data.size() / 2)},
        {"grid-cut-one-byte-before-the-end.heic", grid.chopped(1)},
    });
}

// Files that would have the decoder work on pictures far larger or far
// more often than the photo they show: refused before a coded pixel is
// decoded, while the photos of every real form count their pictures once.
TEST(HeifForms, TheDecodersWorkIsChargedAndBounded)
{
    const auto tile = coded(flat({64, 64}, green));
    const auto large = coded(flat({512, 512}, blue));
    const auto photo = coded(flat({1536, 1536}, yellow));
    if (!tile || !large || !photo)
        GTEST_SKIP() << "no HEVC encoder";
    QImage translucent(96, 64, QImage::Format_ARGB32);
    translucent.fill(QColor(30, 40, 220, 128));
    // An image's picture over and over in its data (libheif takes up to 8):
    // each time decoded again.
    const auto repeated = [](const CodedItem& item, int times) {
        return assemble("heic", {"mif1", "heic"}, {{"hvc1", item.data.repeated(times), item.properties, {}}}, 1);
    };
    CodedItem alpha = *large;
    alpha.properties.append(alphaType());
    struct Case {
        const char* name;
        QByteArray file;
        qint64 codedPixels; // 0: refused
        qint64 planeBytes = 0; // the decoder's: 8-bit 4:2:0, the alpha's grey
    };
    const QList<QByteArray> heif{"mif1", "heic"};
    const Case cases[] = {
        {"one picture", single({flat({96, 64}, red)}), 96 * 64, 96 * 64 * 3 / 2},
        {"an alpha channel", single({translucent}), 2 * 96 * 64, 96 * 64 * 5 / 2},
        {"a grid naming one tile nine times", HeifFixtures::repeatedTileGrid(*tile, 3, 3, {192, 192}), 9 * 64 * 64,
         9 * 64 * 64 * 3 / 2},
        {"a grid of 64 cells naming one image coded 512 x 512 declared 64 x 64",
         HeifFixtures::repeatedTileGrid(withProperty(*large, "ispe", ispe({64, 64})), 8, 8, {512, 512}), 0},
        {"an image's data holding its picture three times", repeated(*tile, 3), 3 * 64 * 64, 3 * 64 * 64 * 3 / 2},
        // 19 million coded pixels for a photo of 2.4 million.
        {"a 1536 x 1536 image's data holding its picture 8 times", repeated(*photo, 8), 0},
        {"an alpha channel coded 512 x 512 for a 96 x 64 photo",
         assemble("heic", heif,
                  {{"hvc1", coded(flat({96, 64}, red))->data, coded(flat({96, 64}, red))->properties, {}},
                   {"hvc1", alpha.data, alpha.properties, {}, true, 1}},
                  1),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ColourFixtures::decoded(c.file);
        EXPECT_EQ(image.isNull(), c.codedPixels == 0);
        if (c.codedPixels == 0)
            continue;
        const DecodeWork::Tally work = DecodeWork::lastOnThisThread();
        EXPECT_FALSE(work.exceeded);
        EXPECT_EQ(work[DecodeWork::Kind::codedPixels], c.codedPixels);
        EXPECT_GE(work[DecodeWork::Kind::allocatedBytes], c.planeBytes);
    }
}
