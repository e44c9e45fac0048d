#include "fixtures/HeifFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/metadata/CameraCaptions.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

namespace {

struct Tag {
    const char* key;
    Exiv2::TypeId type;
    const char* value; // as exiv2 reads it: "1/250", "200", "1e30"
};

// TIFF-structured EXIF data holding each tag in exactly the stored type a
// camera (or a hostile file) chose, not the one the standard expects.
QByteArray typedExif(std::initializer_list<Tag> tags)
{
    Exiv2::ExifData exif;
    for (const Tag& tag : tags) {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(tag.type);
        value->read(tag.value);
        exif.add(Exiv2::ExifKey(tag.key), value.get());
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

constexpr const char* iso = "Exif.Photo.ISOSpeedRatings";
constexpr const char* exposure = "Exif.Photo.ExposureTime";
constexpr const char* focal = "Exif.Photo.FocalLength";
constexpr const char* aperture = "Exif.Photo.FNumber";

TEST(CameraCaptions, NumbersOutOfRangeLeaveTheirPartOut)
{
    struct Case {
        std::initializer_list<Tag> tags;
        const char* expected;
    };
    const Case cases[] = {
        {{{iso, Exiv2::tiffFloat, "1e30"}, {aperture, Exiv2::unsignedRational, "18/10"}}, "f/1.8"},
        {{{iso, Exiv2::tiffFloat, "-400"}}, ""},
        {{{iso, Exiv2::tiffDouble, "inf"}}, ""},
        {{{iso, Exiv2::tiffFloat, "400"}}, "ISO 400"},
        {{{iso, Exiv2::unsignedRational, "4294967295/1"}}, ""},
        {{{iso, Exiv2::unsignedRational, "3200/1"}}, "ISO 3200"},
        {{{iso, Exiv2::unsignedLong, "0"}}, ""},
        {{{exposure, Exiv2::unsignedRational, "1/4294967295"}}, "1/4294967295 s"},
        {{{exposure, Exiv2::unsignedRational, "4294967295/1"}}, ""},
        {{{exposure, Exiv2::signedRational, "-1/250"}}, ""},
        {{{focal, Exiv2::tiffDouble, "1e300"}, {iso, Exiv2::unsignedShort, "100"}}, "ISO 100"},
        {{{focal, Exiv2::unsignedRational, "4294967295/4294967295"}}, "1 mm"},
        {{{aperture, Exiv2::signedRational, "-28/10"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CameraCaptions::fromTiffData(typedExif(c.tags)).settings, QString::fromUtf8(c.expected));
    }
}

TEST(CameraCaptions, TheDateComesOnlyFromAStampThatParsesWhole)
{
    struct Case {
        const char* stored;
        std::optional<QString> date;
    };
    const Case cases[] = {
        {"2024:05:01 18:30:00", QStringLiteral("2024.05.01")},
        {"2023:12:31 23:59:59", QStringLiteral("2023.12.31")},
        // A valid date with a time that is not one.
        {"2024:05:01 24:00:00", std::nullopt},
        {"2024:05:01 18:60:00", std::nullopt},
        {"2024:05:01 18:30:60", std::nullopt},
        {"2024:05:01 18-30-00", std::nullopt},
        {"2024:05:01 1:30:000", std::nullopt},
        // A time with a date that is not one, or the two not as stored.
        {"2024:02:30 18:30:00", std::nullopt},
        {"2024-05-01 18:30:00", std::nullopt},
        {"2024:05:01T18:30:00", std::nullopt},
        {"2024:05:01 18:30", std::nullopt},
        {"2024:05:01 18:30:00Z", std::nullopt},
        {"    :  :     :  :  ", std::nullopt}, // a camera's blank stamp
    };
    for (const Case& c : cases) {
        const QByteArray exif = typedExif({{"Exif.Photo.DateTimeOriginal", Exiv2::asciiString, c.stored}});
        EXPECT_EQ(CameraCaptions::fromTiffData(exif).date, c.date) << c.stored;
    }
}

} // namespace

namespace {

// An RGB TIFF of `image` whose own first directory names the camera, as
// cameras and scanners write TIFFs: the file is its own EXIF.
QByteArray tiffNamingCamera(const QImage& image, const char* make, const char* model)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("camera.tif"));
    TIFF* out = TIFFOpen(QFile::encodeName(path).constData(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, quint32(image.width()));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, quint32(image.height()));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, quint16(3));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, quint16(8));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_MAKE, make);
    TIFFSetField(out, TIFFTAG_MODEL, model);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        TIFFWriteScanline(out, const_cast<uchar*>(rgb.constScanLine(y)), quint32(y));
    TIFFClose(out);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray heicWithExif(const QImage& image, const QByteArray& exif)
{
    HeifFixtures::Encoder encoder;
    heif_image_handle* handle = encoder.ok() ? encoder.add({image}) : nullptr;
    return handle && encoder.addExif(handle, exif) ? encoder.bytes() : QByteArray();
}

// A photo of `image` naming the camera `make` `model` in each container's
// EXIF block, found where the photo's header finds it: a JPEG's APP1, a
// PNG's eXIf, a WebP's EXIF chunk, a TIFF's own first directory, a HEIF's
// EXIF item (empty where no HEVC encoder exists).
struct Container {
    const char* name;
    const char* extension;
    QByteArray file;
};

QList<Container> containersNaming(const QImage& image, const char* make, const char* model)
{
    const QByteArray exif = typedExif({{"Exif.Image.Make", Exiv2::asciiString, make},
                                       {"Exif.Image.Model", Exiv2::asciiString, model}});
    return {
        {"JPEG APP1", "jpg", ColourFixtures::withJpegExif(ColourFixtures::jpeg(image), exif)},
        {"PNG eXIf", "png", ColourFixtures::withPngChunk(ColourFixtures::png(image), "eXIf", exif)},
        {"WebP EXIF", "webp", ColourFixtures::webpWithProfile(image, {}, exif)},
        {"TIFF", "tif", tiffNamingCamera(image, make, model)},
        {"HEIF Exif item", "heic", heicWithExif(image, exif)},
    };
}

bool noHevcEncoder(const Container& c)
{
    return c.file.isEmpty() && QByteArrayView(c.name).startsWith("HEIF");
}

} // namespace

// Each container's EXIF block gives the captions.
TEST(CameraCaptions, ReadFromTheExifOfEveryContainer)
{
    const char *make = "Tavelo Optics", *model = "TX-1";
    for (const Container& c : containersNaming(ColourFixtures::picture(48, 32), make, model)) {
        SCOPED_TRACE(c.name);
        if (noHevcEncoder(c))
            continue;
        ASSERT_FALSE(c.file.isEmpty()) << "fixture not made";
        const ColourFixtures::TempFile temp(c.file);
        const auto file = RegularFile::open(temp.path);
        ASSERT_TRUE(file);
        const CameraCaptions captions = CameraCaptions::fromFile(*file);
        EXPECT_EQ(captions.make, QString::fromLatin1(make));
        EXPECT_EQ(captions.model, QString::fromLatin1(model));
    }
}

// Inspection takes a photo's size and captions from one reading of it in
// every container: inspected again, the same version answers from the
// reduced copy kept with the same captions; rewritten with another camera
// and size, both its size and its captions are the new file's, never the
// kept copy's size beside the new captions.
TEST(CameraCaptions, InspectionTakesThemWithTheSizeFromOneReading)
{
    const QList<Container> first = containersNaming(ColourFixtures::picture(48, 32), "Tavelo Optics", "TX-1");
    const QList<Container> second = containersNaming(ColourFixtures::picture(32, 40), "Other Works", "OW-2");
    for (qsizetype i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].name);
        if (noHevcEncoder(first[i]))
            continue;
        ScopedLibrary library;
        const QString path = library.write(QStringLiteral("photo.") + QLatin1String(first[i].extension), first[i].file);
        ImagePipeline pipeline;
        const auto inspected = [&] { return pipeline.inspectNow(ImportedFile{path}); };
        const auto expect = [](const PhotoItem& item, QSize size, const char* make, const char* model) {
            EXPECT_EQ(QSize(item.width, item.height), size);
            EXPECT_EQ(item.settings.layers[LayerIndex::brand].text, QString::fromLatin1(make));
            EXPECT_EQ(item.settings.layers[LayerIndex::model].text, QString::fromLatin1(model));
        };
        expect(inspected(), {48, 32}, "Tavelo Optics", "TX-1");
        expect(inspected(), {48, 32}, "Tavelo Optics", "TX-1");
        library.write(QFileInfo(path).fileName(), second[i].file);
        expect(inspected(), {32, 40}, "Other Works", "OW-2");
    }
}
