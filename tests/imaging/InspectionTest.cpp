/*
 * Tests how the pipeline inspects a photo and how files are imported into the library. Each test
 * writes JPEG or PNG bytes into a ScopedLibrary, adding exiv2 tags where needed, then runs
 * ImagePipeline::inspectNow on them. It checks the PhotoItem's size and the texts of its four
 * caption layers against default FrameSettings. ImportedFile::receive is checked for the UUID name
 * it gives a copy, its handling of long extensions and its refusal of anything that is not a
 * regular file. Malformed or oversized headers must raise PipelineError::unreadable from
 * inspection and a PipelineError from thumbnailing.
 */
#include "fixtures/ByteOrder.h"
#include "fixtures/JpegWriter.h"
#include "fixtures/PngWriter.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/metadata/CameraCaptions.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

using namespace ImagingFixtures;

namespace {

// A well-formed PNG header claiming `side` x `side` pixels, with no image data.
QByteArray pngClaiming(quint32 side)
{
    // Width, then height, as big-endian 32-bit values, followed by the five one-byte IHDR fields;
    // no data chunk follows, so the header alone carries the size.
    const QByteArray header = ByteOrder::be32(side) + ByteOrder::be32(side) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return PngWriter::signature() + PngWriter::chunk("IHDR", header);
}

// `jpeg` with an APP1 EXIF segment of garbage right after its start marker.
QByteArray withBrokenExif(const QByteArray& jpeg)
{
    const QByteArray body = QByteArray("Exif\0\0MM\0\x2A\xFF\xFF\xFF\xF0", 14) + QByteArray(64, '\xEE');
    // left(2) is the start-of-image marker, so the bad segment comes before every segment the
    // encoder wrote.
    return jpeg.left(2) + JpegWriter::segment(0xE1, body) + jpeg.mid(2);
}

// Always writes to "shot.jpg", so each call overwrites the previous photo in the same library;
// writeExif is skipped when there are no tags, and a fresh pipeline inspects the file
// synchronously.
PhotoItem inspectJpeg(const ScopedLibrary& library, const ExifTags& tags, QSize size = {60, 40})
{
    const QString path = library.write(QStringLiteral("shot.jpg"), encode(markedImage(size.width(), size.height()), "jpeg"));
    if (!tags.isEmpty())
        writeExif(path, tags);
    return ImagePipeline().inspectNow(ImportedFile{path});
}

QString text(const PhotoItem& item, int layer)
{
    return item.settings.layers[layer].text;
}

} // namespace

TEST(Inspection, BuildsThePhotoWithItsCaptions)
{
    ScopedLibrary library;
    // The maker has surrounding spaces and a newline, and the model a trailing space, so the brand
    // and model layers must show trimmed text.
    const PhotoItem item = inspectJpeg(library,
                                       {{"Exif.Image.Make", QStringLiteral("  Canon\n")},
                                        {"Exif.Image.Model", QStringLiteral("EOS R5 ")},
                                        {"Exif.Photo.FocalLength", QStringLiteral("50/1")},
                                        {"Exif.Photo.FNumber", QStringLiteral("18/10")},
                                        {"Exif.Photo.ExposureTime", QStringLiteral("1/250")},
                                        {"Exif.Photo.ISOSpeedRatings", QStringLiteral("200")},
                                        {"Exif.Photo.DateTimeOriginal", QStringLiteral("2024:05:01 18:30:00")}});
    // file is the name inside the library and name drops the extension.
    EXPECT_EQ(item.file, QStringLiteral("shot.jpg"));
    EXPECT_EQ(item.name, QStringLiteral("shot"));
    EXPECT_FALSE(item.id.isNull());
    EXPECT_EQ(item.width, 60);
    EXPECT_EQ(item.height, 40);
    EXPECT_EQ(text(item, LayerIndex::brand), QStringLiteral("Canon"));
    EXPECT_EQ(text(item, LayerIndex::model), QStringLiteral("EOS R5"));
    // Each rational is formatted on its own, with 18/10 becoming f/1.8, and the parts are joined
    // by middle dots in a fixed order: focal length, aperture, exposure, ISO.
    EXPECT_EQ(text(item, LayerIndex::exif), QStringLiteral("50 mm \u00B7 f/1.8 \u00B7 1/250 s \u00B7 ISO 200"));
    // Only the date part of the stamp is kept, with dots in place of colons.
    EXPECT_EQ(text(item, LayerIndex::date), QStringLiteral("2024.05.01"));
    // Nothing else of the default settings is touched.
    FrameSettings expected;
    // Copying the four caption texts into a default FrameSettings makes the equality below check
    // that every other field is still at its default.
    for (int i : {LayerIndex::brand, LayerIndex::model, LayerIndex::exif, LayerIndex::date})
        expected.layers[i].text = item.settings.layers[i].text;
    EXPECT_TRUE(item.settings == expected);
}

// A camera's words are drawn on one line: a break or a tab inside the
// maker's or the model's string comes in as a space, any other control
// character not at all.
TEST(Inspection, CameraWordsComeInOnOneLine)
{
    // The DEL case already has a space after the DEL, so dropping the DEL leaves one space;
    // turning it into a space would leave two.
    const struct {
        const char* name;
        QString make;
        QString model;
        QString brandShown;
        QString modelShown;
    } cases[] = {
        {"a line break in the model", "Canon", "EOS\r\nR5", "Canon", "EOS R5"},
        {"a tab in the model", "Canon", "EOS\tR5", "Canon", "EOS R5"},
        {"DEL in the model", "Canon", "EOS\x7f R5", "Canon", "EOS R5"},
        {"a line break in the maker", "Kes\ntrel", "K-1", "Kes trel", "K-1"},
    };
    ScopedLibrary library;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoItem item = inspectJpeg(library, {{"Exif.Image.Make", c.make}, {"Exif.Image.Model", c.model}});
        EXPECT_EQ(text(item, LayerIndex::brand), c.brandShown);
        EXPECT_EQ(text(item, LayerIndex::model), c.modelShown);
    }
}

TEST(Inspection, CameraSettingsCaption)
{
    struct Case {
        ExifTags tags;
        const char* expected;
    };
    // Exposures under a second are shown as 1/round(reciprocal): 3333/10000 has a reciprocal of
    // about 3.0003, which gives 1/3; exposures of a second or more get one decimal, so 1/1 becomes
    // "1.0 s". A zero or undefined rational, or no camera-setting tag at all, gives an empty
    // caption.
    const Case cases[] = {
        {{{"Exif.Photo.FocalLength", "35/1"}, {"Exif.Photo.ISOSpeedRatings", "400"}}, "35 mm \u00B7 ISO 400"},
        {{{"Exif.Photo.ExposureTime", "3333/10000"}}, "1/3 s"},
        {{{"Exif.Photo.ExposureTime", "4/10"}}, "1/3 s"}, // 2.5 rounds away from zero
        {{{"Exif.Photo.ExposureTime", "1/3"}}, "1/3 s"},
        {{{"Exif.Photo.ExposureTime", "1/1"}}, "1.0 s"},
        {{{"Exif.Photo.ExposureTime", "2/1"}}, "2.0 s"},
        {{{"Exif.Photo.ExposureTime", "25/10"}}, "2.5 s"},
        {{{"Exif.Photo.ExposureTime", "0/1"}}, ""},
        {{{"Exif.Photo.ExposureTime", "1/0"}}, ""},
        {{{"Exif.Photo.FocalLength", "245/10"}, {"Exif.Photo.FNumber", "28/10"}}, "24 mm \u00B7 f/2.8"}, // printf's half-even
        {{{"Exif.Photo.FocalLength", "Fifty"}}, ""}, // a value of another type
        {{{"Exif.Image.Make", "Nikon"}}, ""},
    };
    ScopedLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case inspects a new shot.jpg holding only its own tags, so absent parts must
        // disappear together with their separators.
        EXPECT_EQ(text(inspectJpeg(library, c.tags), LayerIndex::exif), QString::fromUtf8(c.expected));
    }
    // Direct calls: a negative time has no text, while 0.004 s has a reciprocal of 250 and gives
    // "1/250 s".
    EXPECT_EQ(CameraCaptions::exposureText(-1), std::nullopt);
    EXPECT_EQ(CameraCaptions::exposureText(1e-30), std::nullopt); // reciprocal beyond 64 bits
    EXPECT_EQ(CameraCaptions::exposureText(0.004), QStringLiteral("1/250 s"));
}

TEST(Inspection, NoMetadataKeepsDefaults)
{
    ScopedLibrary library;
    library.write(QStringLiteral("plain.png"), encode(markedImage(30, 20), "png"));
    const PhotoItem item = ImagePipeline().inspectNow(ImportedFile{library.filePath(QStringLiteral("plain.png"))});
    // A PNG without metadata must leave every setting, captions included, at its default.
    EXPECT_TRUE(item.settings == FrameSettings{});
    EXPECT_EQ(item.width, 30);
}

TEST(Inspection, CaptureDateIgnoresTheMachineTimeZone)
{
    for (const char* zone : {"Pacific/Kiritimati", "America/Adak", "Europe/Paris"}) {
        const ScopedEnvironment timeZone("TZ", QByteArray(zone));
        // tzset makes the C library read the TZ that ScopedEnvironment has just set; without it,
        // local-time conversions could keep using the previous zone.
        tzset();
        ScopedLibrary library;
        // A second before midnight on New Year's Eve: any trip through UTC and back in one of
        // these zones would move the date, and even the year.
        const PhotoItem late = inspectJpeg(library, {{"Exif.Photo.DateTimeOriginal", "2023:12:31 23:59:59"}});
        EXPECT_EQ(text(late, LayerIndex::date), QStringLiteral("2023.12.31")) << zone;
        // A wall-clock time inside a DST gap of Paris is still a date.
        const PhotoItem gap = inspectJpeg(library, {{"Exif.Photo.DateTimeOriginal", "2024:03:31 02:30:00"}});
        EXPECT_EQ(text(gap, LayerIndex::date), QStringLiteral("2024.03.31")) << zone;
        // A stamp that does not parse whole leaves the layer's own text.
        for (const char* stamp : {"2024-05-01 18:30", "2024:05:01 25:00:00"}) {
            // The first stamp has dashes and no seconds and the second an hour of 25; neither
            // parses whole, so the date layer keeps its default text.
            const PhotoItem bad = inspectJpeg(library, {{"Exif.Photo.DateTimeOriginal", stamp}});
            EXPECT_EQ(text(bad, LayerIndex::date), FrameSettings{}.layers[LayerIndex::date].text) << zone << " " << stamp;
        }
    }
    // The last ScopedEnvironment has already restored TZ when the loop ends, and this reloads it.
    tzset(); // the machine's own zone again
}

TEST(Inspection, SwapsTheSizeForTurnedOrientations)
{
    ScopedLibrary library;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // Orientations 5 to 8 involve a quarter turn, so a stored 6000 x 4000 photo must be
        // reported as 4000 x 6000.
        const PhotoItem item = inspectJpeg(library, {{"Exif.Image.Orientation", QString::number(orientation)}}, {6000, 4000});
        EXPECT_EQ(QSizeF(item.width, item.height), orientation >= 5 ? QSizeF(4000, 6000) : QSizeF(6000, 4000))
            << orientation;
    }
}

TEST(ImportedFile, CopiesUnderAnUpperCaseUuidKeepingTheExtension)
{
    ScopedLibrary library;
    QTemporaryDir source;
    for (const char* name : {"IMG_0001.HEIC", "photo.jpeg", "noextension"}) {
        const QString path = source.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file holds its own name as content, so the copy's bytes show that it came from this
        // source.
        file.write(name);
        file.close();
        const ImportedFile received = ImportedFile::receive(path);
        const QFileInfo info(received.path);
        EXPECT_EQ(info.absolutePath(), QFileInfo(library.path()).absoluteFilePath());
        const QString suffix = QFileInfo(path).suffix();
        // The name is an upper-case UUID, a dot and the original suffix, escaped; for
        // "noextension" the suffix is empty, so the name must end in the dot.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.")
                                       + QRegularExpression::escape(suffix) + QStringLiteral("$"))
                        .match(info.fileName())
                        .hasMatch())
            << info.fileName().toStdString();
        QFile copy(received.path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(name));
        EXPECT_TRUE(QFile::exists(path)); // the source is left alone
    }
    // A missing source is a FileSystemError rather than a PipelineError.
    EXPECT_THROW(ImportedFile::receive(source.filePath(QStringLiteral("missing.jpg"))), FileSystemError);
}

// An extension too long for the library name is replaced by the detected
// format's: the copy can be made, and it inspects like any other photo.
TEST(ImportedFile, LongExtensionGivesWayToTheDetectedFormat)
{
    ScopedLibrary library;
    QTemporaryDir source;
    const QString tail = QString(230, QLatin1Char('x'));
    struct Case {
        const char* format;
        QString extension;
        const char* expected;
    };
    // The webp extension is 120 characters but 240 bytes of UTF-8, so the limit is counted in
    // bytes; content with no detectable format gets an empty extension.
    const Case cases[] = {
        {"jpeg", tail, "jpg"},
        {"png", QStringLiteral("png") + tail, "png"},
        {"webp", QStringLiteral("é").repeated(120), "webp"}, // 240 bytes of UTF-8
        {"jpeg", QStringLiteral("jpeg"), "jpeg"},             // a short one is kept as it is
        {nullptr, tail, ""},                                  // no image: no extension
    };
    for (const Case& c : cases) {
        const QString path = source.filePath(QStringLiteral("photo.") + c.extension);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.expected;
        file.write(c.format ? encode(markedImage(60, 40), c.format) : QByteArray(2048, 'z'));
        file.close();

        const ImportedFile received = ImportedFile::receive(path);
        // mid(37) skips the 36-character UUID and the dot, which at(36) then checks.
        EXPECT_EQ(QFileInfo(received.path).fileName().mid(37), QString::fromLatin1(c.expected));
        EXPECT_EQ(QFileInfo(received.path).fileName().at(36), QLatin1Char('.'));
        if (c.format) {
            // Inspecting the copy shows that the replacement extension still leads to a decodable
            // photo.
            const PhotoItem item = ImagePipeline().inspectNow(received);
            EXPECT_EQ(item.size(), QSizeF(60, 40)) << c.expected;
        }
    }
}

// Only a regular file is a photo: a FIFO or device would block or never end,
// and must be refused at once as unreadable, leaving nothing in the library.
TEST(ImportedFile, RefusesAnythingButARegularFile)
{
    ScopedLibrary library;
    QTemporaryDir source;
    const QString fifo = source.filePath(QStringLiteral("pipe.jpg"));
    // A named pipe with no writer would block a reader, so receive must refuse it before it reads.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = source.filePath(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString linkToDevice = source.filePath(QStringLiteral("zero.jpg"));
    // Reading /dev/zero through this link would never reach an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), linkToDevice));

    // Besides the pipe, the links and the device, the source directory itself is tried.
    for (const QString& path : {fifo, linkToFifo, QStringLiteral("/dev/zero"), linkToDevice, source.path()}) {
        try {
            ImportedFile::receive(path);
            ADD_FAILURE() << "received " << path.toStdString();
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.kind(), PipelineError::unreadable) << path.toStdString();
        }
    }
    // Hidden files are listed too, so no partial copy or temporary file may remain after the
    // refusals.
    EXPECT_EQ(QDir(library.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A link to a regular file is followed.
    const QString photo = source.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("image bytes");
    file.close();
    const QString linkToPhoto = source.filePath(QStringLiteral("alias.jpg"));
    ASSERT_TRUE(QFile::link(photo, linkToPhoto));
    QFile copy(ImportedFile::receive(linkToPhoto).path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "image bytes");
}

TEST(Inspection, MalformedFiles)
{
    const QByteArray jpeg = encode(markedImage(400, 300), "jpeg");
    QByteArray hugeJpeg = jpeg;
    {
        // Rewrite the frame header (SOF0) to claim 65000 x 65000 pixels.
        const qsizetype sof = hugeJpeg.indexOf(QByteArray("\xFF\xC0", 2));
        // indexOf returns -1 when the marker is absent; requiring a value above zero also puts it
        // after the start marker.
        ASSERT_GT(sof, 0);
        hugeJpeg[sof + 5] = char(0xFD);
        hugeJpeg[sof + 6] = char(0xE8);
        hugeJpeg[sof + 7] = char(0xFD);
        hugeJpeg[sof + 8] = char(0xE8);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case unreadable[] = {
        {"garbage.jpg", QByteArray(4096, '\x5A')},
        {"empty.jpg", QByteArray()},
        {"header-only.jpg", jpeg.left(120)},
        {"cut-in-image-data.jpg", jpeg.left(jpeg.size() / 2)}, // never shown with a grey lower half
        {"huge.jpg", hugeJpeg},
        {"text.png", QByteArray("\x89PNG\r\n\x1A\n not really", 20)},
        {"huge.png", pngClaiming(100000)},
    };
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QString::fromLatin1(c.name), c.bytes);
        try {
            pipeline.inspectNow(ImportedFile{path});
            ADD_FAILURE() << "inspected";
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.kind(), PipelineError::unreadable);
        }
        // thumbnailNow takes the name inside the library and may fail with any PipelineError kind.
        EXPECT_THROW(pipeline.thumbnailNow(QString::fromLatin1(c.name), 240), PipelineError);
    }
    {
        SCOPED_TRACE("an EXIF block exiv2 rejects: no captions, still a photo");
        const QString path = library.write(QStringLiteral("broken-exif.jpg"), withBrokenExif(jpeg));
        // exiv2 rejects the block, but the frame still decodes, so the size is known and the
        // captions stay at their defaults.
        const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
        EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(400, 300));
        EXPECT_TRUE(item.settings == FrameSettings{});
    }
    // Names that leave the library, point into a subfolder, are empty or are the root must all be
    // refused.
    for (const char* name : {"../x.jpg", "a/b.jpg", "", "/"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(pipeline.inspectNow(ImportedFile{QString::fromLatin1(name)}), PipelineError);
    }
}
