#include "imaging/ImagingFixtures.h"

#include "imaging/PipelineError.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <memory>

namespace ImagingFixtures {

QImage markedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, std::max(1, width / 5), std::max(1, height / 5)), QColor(220, 20, 20));
    return image;
}

QImage noisyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(60));
            image.setPixel(x, y, qRgb((x * 255 / width + n) % 256, (y * 255 / height + n) % 256, (x + y + n) % 256));
        }
    return image;
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

namespace {

void fill(Exiv2::ExifData& exif, const ExifTags& tags)
{
    for (const auto& [key, value] : tags)
        exif[key] = value.toStdString();
}

} // namespace

void writeExif(const QString& path, const ExifTags& tags)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    fill(exif, tags);
    image->setExifData(exif);
    image->writeMetadata();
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
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return false;
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return false;
    heif_encoder_set_lossy_quality(encoder, 90);

    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + size_t(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);

    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle* handle = nullptr;
    const bool encoded = heif_context_encode_image(context.get(), image, encoder, options, &handle).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    if (!encoded)
        return false;
    if (!exifTags.isEmpty()) {
        const QByteArray tiff = exifTiffData(exifTags);
        heif_context_add_exif_metadata(context.get(), handle, tiff.constData(), int(tiff.size()));
    }
    heif_image_handle_release(handle);
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

bool redNear(const QImage& image, QPoint corner)
{
    const int dx = std::max(1, image.width() / 20);
    const int dy = std::max(1, image.height() / 20);
    const QPoint p(corner.x() == 0 ? dx : image.width() - 1 - dx, corner.y() == 0 ? dy : image.height() - 1 - dy);
    const QColor c = image.pixelColor(p);
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

void expectUnreadable(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "expected PipelineError::unreadable";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::unreadable);
    }
}

} // namespace ImagingFixtures
