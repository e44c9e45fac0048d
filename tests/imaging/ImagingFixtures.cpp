/*
 * Builds the images and files the imaging tests read: a grey picture with a red corner block, a
 * seeded noise picture, encoded bytes, and JPEG or HEIC files carrying EXIF tags. Every EXIF path
 * goes through the same fill helper, which sets each listed key on an exiv2 ExifData. writeExif
 * merges tags into a file's existing metadata, while exifTiffData starts from an empty set.
 * writeTurnedJpeg chains encode, a raw file write and writeExif, then reads the file back through
 * Qt with auto-transform. redNear and expectUnreadable are the checks that go with these images
 * and with the pipeline's errors.
 */
#include "imaging/ImagingFixtures.h"

#include "fixtures/HeifFixtures.h"
#include "fixtures/ImageFiles.h"
#include "imaging/base/PipelineError.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace ImagingFixtures {

QImage markedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // The block covers a fifth of each side, clamped to at least one pixel so tiny images still
    // carry a marker; a 400 x 300 image gets an 80 x 60 block at the origin.
    painter.fillRect(QRect(0, 0, std::max(1, width / 5), std::max(1, height / 5)), QColor(220, 20, 20));
    return image;
}

QImage noisyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives every run identical pixels.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // n is in 0..59 and is added to a gradient and then wrapped by % 256, so bright
            // gradient values can wrap to dark; for example 230 + 40 gives 14.
            const int n = int(random.bounded(60));
            image.setPixel(x, y, qRgb((x * 255 / width + n) % 256, (y * 255 / height + n) % 256, (x + y + n) % 256));
        }
    return image;
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    const QByteArray bytes = ImageFiles::encoded(image, format, quality);
    // An empty result is recorded as a non-fatal failure but still returned, so the calling test
    // goes on with empty bytes.
    EXPECT_FALSE(bytes.isEmpty()) << format;
    return bytes;
}

namespace {

void fill(Exiv2::ExifData& exif, const ExifTags& tags)
{
    // ExifData's operator[] adds the key when it is absent, and assigning a string lets exiv2
    // parse it into the tag's own type, such as a rational from "18/10".
    for (const auto& [key, value] : tags)
        exif[key] = value.toStdString();
}

} // namespace

void writeExif(const QString& path, const ExifTags& tags)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    // Starts from the metadata already in the file, so tags not listed are kept and only the given
    // keys are replaced.
    Exiv2::ExifData exif = image->exifData();
    fill(exif, tags);
    image->setExifData(exif);
    image->writeMetadata();
}

QImage writeTurnedJpeg(const QString& path, const QImage& stored, int orientation)
{
    QFile file(path);
    const QByteArray jpeg = encode(stored, "jpeg", 95);
    // A failed open or a short write returns a null QImage, which tells the caller the reference
    // could not be made.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return {};
    // Closing first puts the whole JPEG on disk before exiv2 opens the same path.
    file.close();
    writeExif(path, {{"Exif.Image.Orientation", QString::number(orientation)}});
    QImageReader reader(path);
    // With auto-transform, Qt applies the EXIF orientation itself, which yields the upright
    // picture.
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QByteArray exifTiffData(const ExifTags& tags)
{
    Exiv2::ExifData exif;
    fill(exif, tags);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

bool writeHeic(const QString& path, const QImage& source, int orientation, const ExifTags& exifTags)
{
    HeifFixtures::Encoder encoder;
    heif_image_handle* image = encoder.add({source, orientation});
    // A null handle means the source could not be encoded; EXIF is attached only when tags were
    // given, and a failure to attach it also returns false.
    if (!image || (!exifTags.isEmpty() && !encoder.addExif(image, exifTiffData(exifTags))))
        return false;
    const QByteArray bytes = encoder.bytes();
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool redNear(const QImage& image, QPoint corner)
{
    const int dx = std::max(1, image.width() / 20);
    const int dy = std::max(1, image.height() / 20);
    // The sample point lies a twentieth of each side in from the chosen corner, where a coordinate
    // of 0 means the near edge and anything else the far edge; for a 400 x 300 image and corner
    // (0, 0) this is (20, 15), inside markedImage's 80 x 60 block.
    const QPoint p(corner.x() == 0 ? dx : image.width() - 1 - dx, corner.y() == 0 ? dy : image.height() - 1 - dy);
    const QColor c = image.pixelColor(p);
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

void expectUnreadable(const std::function<void()>& call)
{
    try {
        call();
        // This is reached only when the call returns normally; exceptions other than PipelineError
        // pass through to the test.
        ADD_FAILURE() << "expected PipelineError::unreadable";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::unreadable);
    }
}

} // namespace ImagingFixtures
