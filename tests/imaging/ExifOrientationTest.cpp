#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QtEndian>

#include <functional>
#include <utility>

using namespace ColourFixtures;

namespace {

// The stored picture: four cells across, two down, its corners red, green
// (top right), blue (bottom left) and grey; any turn or mirror moves them.
constexpr int cell = 8;
const QColor red(220, 30, 30), green(30, 200, 30), blue(30, 30, 220), grey(128, 128, 128);

QImage stored()
{
    QImage image(4 * cell, 2 * cell, QImage::Format_RGB32);
    image.fill(grey);
    QPainter painter(&image);
    painter.fillRect(0, 0, cell, cell, red);
    painter.fillRect(3 * cell, 0, cell, cell, green);
    painter.fillRect(0, cell, cell, cell, blue);
    return image;
}

enum Corner { topLeft, topRight, bottomLeft, bottomRight };

// Where each stored corner shows once upright, by the EXIF definition of
// each value: the stored corner seen at the upright top left, top right,
// bottom left and bottom right.
struct Orientation {
    quint16 value;
    Corner seen[4];
};
const Orientation orientations[] = {
    {1, {topLeft, topRight, bottomLeft, bottomRight}},
    {2, {topRight, topLeft, bottomRight, bottomLeft}},  // mirrored left to right
    {3, {bottomRight, bottomLeft, topRight, topLeft}},  // half a turn
    {4, {bottomLeft, bottomRight, topLeft, topRight}},  // flipped top to bottom
    {5, {topLeft, bottomLeft, topRight, bottomRight}},  // rows become columns
    {6, {bottomLeft, topLeft, bottomRight, topRight}},  // a quarter turn clockwise
    {7, {bottomRight, topRight, bottomLeft, topLeft}},  // rows become columns, read backwards
    {8, {topRight, bottomRight, topLeft, bottomLeft}},  // a quarter turn counter-clockwise
};

QColor colourAt(Corner corner)
{
    const QColor colours[] = {red, green, blue, grey};
    return colours[corner];
}

// The middle of the corner cell `corner` of `image`, its cells `side` pixels wide.
QColor cellColour(const QImage& image, Corner corner, int side = cell)
{
    const int x = corner == topLeft || corner == bottomLeft ? side / 2 : image.width() - 1 - side / 2;
    const int y = corner == topLeft || corner == topRight ? side / 2 : image.height() - 1 - side / 2;
    return image.pixelColor(x, y);
}

// A size as gtest prints it readably.
std::pair<int, int> dims(QSize size)
{
    return {size.width(), size.height()};
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
           && std::abs(a.blue() - b.blue()) <= 24;
}

// A 16-bit RGB PNG with a colour key (one the picture never holds), the
// form Qt 6.4's reader decodes wrong.
QByteArray keyedPng16(const QImage& image)
{
    const QByteArray key = QByteArray::fromHex("000100020003");
    return withPngChunk(ImagingFixtures::encode(image.convertToFormat(QImage::Format_RGBX64), "png", 0), "tRNS", key);
}

// The ways a PNG or WebP carries EXIF data, `exif` given.
struct Form {
    const char* name;
    std::function<QByteArray(const QImage&, const QByteArray& exif)> write;
    QString fileName;
};
const Form forms[] = {
    {"PNG eXIf", [](const QImage& i, const QByteArray& e) { return withPngChunk(png(i), "eXIf", e); }, "photo.png"},
    {"PNG eXIf behind the Exif mark",
     [](const QImage& i, const QByteArray& e) { return withPngChunk(png(i), "eXIf", QByteArray("Exif\0\0", 6) + e); }, "photo.png"},
    {"16-bit keyed PNG eXIf",
     [](const QImage& i, const QByteArray& e) { return withPngChunk(keyedPng16(i), "eXIf", e); }, "photo.png"},
    {"WebP EXIF", [](const QImage& i, const QByteArray& e) { return webpWithProfile(i, {}, e); }, "photo.webp"},
};

} // namespace

// A PNG or WebP whose EXIF states an orientation comes out upright, as
// from JPEG: the decode, its size before any decode, the size inspection
// records and every region an export reads.
TEST(ExifOrientation, PngAndWebpComeOutUpright)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const QImage picture = stored();
    for (const Form& form : forms) {
        for (const Orientation& o : orientations) {
            for (bool bigEndian : {false, true}) {
                SCOPED_TRACE(testing::Message() << form.name << ", orientation " << o.value
                                                << (bigEndian ? ", big-endian" : ""));
                const QByteArray bytes = form.write(picture, exifOrientation(o.value, bigEndian));
                const QString path = library.write(form.fileName, bytes);
                const QSize upright = o.value >= 5 ? picture.size().transposed() : picture.size();

                const QImage image = ImageDecoder::read(path, 1000);
                ASSERT_EQ(dims(image.size()), dims(upright));
                for (Corner corner : {topLeft, topRight, bottomLeft, bottomRight})
                    EXPECT_TRUE(near(cellColour(image, corner), colourAt(o.seen[corner])))
                        << "corner " << corner << " is " << cellColour(image, corner).name().toStdString();
                EXPECT_EQ(dims(ImageDecoder::uprightSize(path).value_or(QSize())), dims(upright));
                const QImage small = ImageDecoder::read(path, 2 * cell); // half size, as a thumbnail reads it
                ASSERT_EQ(dims(small.size()), dims(upright / 2));
                for (Corner corner : {topLeft, topRight, bottomLeft, bottomRight})
                    EXPECT_TRUE(near(cellColour(small, corner, cell / 2), colourAt(o.seen[corner]))) << "small, corner " << corner;
                const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
                EXPECT_EQ(dims(item.size().toSize()), dims(upright));

                // Halves of the upright picture, as an export reads them.
                const QSize half(upright.width() / 2, upright.height() / 2);
                const QImage first = ImageDecoder::readRegion(path, {0, 0, 0.5, 0.5}, half);
                const QImage last = ImageDecoder::readRegion(path, {0.5, 0.5, 0.5, 0.5}, half);
                ASSERT_EQ(dims(first.size()), dims(half));
                ASSERT_EQ(dims(last.size()), dims(half));
                EXPECT_TRUE(near(cellColour(first, topLeft), colourAt(o.seen[topLeft])));
                EXPECT_TRUE(near(cellColour(last, bottomRight), colourAt(o.seen[bottomRight])));
            }
        }
    }
}

// Values EXIF does not define, and a PNG's eXIf after its image data (which
// browsers never apply and which comes too late to size the picture from
// its header), leave the picture as stored.
TEST(ExifOrientation, UndefinedOrLateOrientationLeavesThePictureAsStored)
{
    ScopedLibrary library;
    const QImage picture = stored();
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"PNG, orientation 0", withPngChunk(png(picture), "eXIf", exifOrientation(0))},
        {"PNG, orientation 9", withPngChunk(png(picture), "eXIf", exifOrientation(9))},
        {"PNG, orientation 65535", withPngChunk(png(picture), "eXIf", exifOrientation(65535, true))},
        {"PNG, eXIf after the image data", withPngChunkAtEnd(png(picture), "eXIf", exifOrientation(6))},
        {"PNG, damaged eXIf", withPngChunk(png(picture), "eXIf", exifOrientation(6).left(12))},
        {"WebP, orientation 0", webpWithProfile(picture, {}, exifOrientation(0))},
        {"WebP, orientation 9", webpWithProfile(picture, {}, exifOrientation(9))},
        {"WebP, orientation 65535", webpWithProfile(picture, {}, exifOrientation(65535))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QStringLiteral("photo"), c.file);
        const QImage image = ImageDecoder::read(path, 1000);
        ASSERT_EQ(dims(image.size()), dims(picture.size()));
        for (Corner corner : {topLeft, topRight, bottomLeft, bottomRight})
            EXPECT_TRUE(near(cellColour(image, corner), colourAt(corner))) << "corner " << corner;
        EXPECT_EQ(dims(ImageDecoder::uprightSize(path).value_or(QSize())), dims(picture.size()));
    }
}

namespace {

// Four bytes, little-endian, as RIFF stores sizes.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// `png` with the CRC of the chunk right after its header (where
// withPngChunk puts one) changed.
QByteArray withFirstChunkCrcBroken(QByteArray png)
{
    constexpr qsizetype chunkAt = 8 + 12 + 13;
    const qsizetype crcAt = chunkAt + 8 + qFromBigEndian<quint32>(png.constData() + chunkAt);
    png[crcAt] = char(png[crcAt] ^ 0x5A);
    return png;
}

// A WebP (as webpWithProfile writes it, its EXIF chunk last) changed: the
// VP8X flags byte set to `flags`, or its RIFF size cut by `cut` bytes.
QByteArray withVp8xFlags(QByteArray webp, uchar flags)
{
    webp[12 + 8] = char(flags); // after "RIFF", the size, "WEBP", and VP8X's name and size
    return webp;
}
QByteArray withRiffSizeCut(QByteArray webp, quint32 cut)
{
    return webp.replace(4, 4, le32(quint32(webp.size()) - 8 - cut));
}

// A simple WebP (no VP8X) with an EXIF chunk after its image data.
QByteArray simpleWebpWithExif(const QImage& image, const QByteArray& exif)
{
    QByteArray webp = ImagingFixtures::encode(image, "webp", 100);
    webp += "EXIF" + le32(quint32(exif.size())) + exif + (exif.size() & 1 ? QByteArray(1, '\0') : QByteArray());
    return webp.replace(4, 4, le32(quint32(webp.size()) - 8));
}

} // namespace

// EXIF is applied only where the container vouches for it: a PNG eXIf
// whose CRC holds (the first such, as libpng takes it), and a WebP EXIF
// chunk that an extended file's VP8X flags declare, inside the RIFF size.
TEST(ExifOrientation, OnlyExifTheContainerVouchesForIsApplied)
{
    ScopedLibrary library;
    const QImage picture = stored();
    const QByteArray turned = exifOrientation(6), upright = exifOrientation(1);
    const QByteArray webp = webpWithProfile(picture, {}, turned);
    const qsizetype exifChunk = 8 + turned.size() + (turned.size() & 1);
    constexpr uchar exifFlag = 0x08, iccFlag = 0x20;
    const struct {
        const char* name;
        QByteArray file;
        bool applied;
    } cases[] = {
        {"PNG eXIf", withPngChunk(png(picture), "eXIf", turned), true},
        {"PNG, two eXIf: the first counts", withPngChunk(withPngChunk(png(picture), "eXIf", upright), "eXIf", turned),
         true},
        {"PNG, two eXIf: the first counts, stating none",
         withPngChunk(withPngChunk(png(picture), "eXIf", turned), "eXIf", upright), false},
        {"PNG eXIf with a wrong CRC", withFirstChunkCrcBroken(withPngChunk(png(picture), "eXIf", turned)), false},
        {"PNG eXIf with a wrong CRC, then a sound one",
         withFirstChunkCrcBroken(withPngChunk(withPngChunk(png(picture), "eXIf", turned), "eXIf", upright)), true},
        {"WebP EXIF declared", webp, true},
        {"WebP EXIF, VP8X declaring none", withVp8xFlags(webp, 0), false},
        {"WebP EXIF, VP8X declaring only ICC", withVp8xFlags(webp, iccFlag), false},
        {"WebP EXIF declared among other flags", withVp8xFlags(webp, exifFlag | iccFlag), true},
        {"WebP EXIF in a simple file", simpleWebpWithExif(picture, turned), false},
        {"WebP EXIF past the RIFF size", withRiffSizeCut(webp, quint32(exifChunk)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QStringLiteral("photo"), c.file);
        const QSize expected = c.applied ? picture.size().transposed() : picture.size();
        EXPECT_EQ(dims(ImageDecoder::uprightSize(path).value_or(QSize())), dims(expected));
        const QImage image = ImageDecoder::read(path, 1000);
        EXPECT_EQ(dims(image.size()), dims(expected));
        const Corner seen = c.applied ? bottomLeft : topLeft; // a quarter turn brings the bottom left up
        EXPECT_TRUE(image.size() == expected && near(cellColour(image, topLeft), colourAt(seen)));
    }
}
