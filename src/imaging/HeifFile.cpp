#include "imaging/HeifFile.h"

#include "imaging/ImageSize.h"

#include <QFile>
#include <QThread>
#include <QtEndian>

#include <libheif/heif.h>

#include <vector>

namespace {

void premultiply(uint8_t* pixels, QSize size, int stride)
{
    for (int y = 0; y < size.height(); ++y) {
        uint8_t* p = pixels + qsizetype(y) * stride;
        for (int x = 0; x < size.width(); ++x, p += 4) {
            const int a = p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * a + 127) / 255);
        }
    }
}

} // namespace

bool HeifFile::isHeif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return head.size() >= 12
           && heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))
                  == heif_filetype_yes_supported;
}

std::optional<HeifFile> HeifFile::open(const QString& path)
{
    HeifFile file;
    file.context_.reset(heif_context_alloc(), heif_context_free);
    heif_context_set_maximum_image_size_limit(file.context_.get(), ImageSize::maxSourceSide);
    heif_context_set_max_decoding_threads(file.context_.get(), QThread::idealThreadCount());
    if (heif_context_read_from_file(file.context_.get(), QFile::encodeName(path).constData(), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(file.context_.get(), &handle).code != heif_error_Ok || !handle)
        return std::nullopt;
    file.handle_.reset(handle, heif_image_handle_release);
    file.size_ = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (!ImageSize::isAcceptable(file.size_))
        return std::nullopt;
    return file;
}

QImage HeifFile::decodeWhole() const
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    // Always four bytes a pixel: the resampler takes the result as it is.
    if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
                .code
            != heif_error_Ok
        || !decoded)
        return {};
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                     heif_image_get_height(decoded, heif_channel_interleaved));
    if (!pixels || !ImageSize::isAcceptable(size)) {
        heif_image_release(decoded);
        return {};
    }
    if (alpha)
        premultiply(pixels, size, stride);
    // The image owns libheif's buffer and releases it with itself: no copy
    // of a possibly very large decode.
    return QImage(
        pixels, size.width(), size.height(), stride,
        alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888,
        [](void* image) { heif_image_release(static_cast<heif_image*>(image)); }, decoded);
}

QByteArray HeifFile::exifTiffData() const
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle_.get(), "Exif");
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(count);
    heif_image_handle_get_list_of_metadata_block_IDs(handle_.get(), "Exif", ids.data(), count);
    const size_t size = heif_image_handle_get_metadata_size(handle_.get(), ids[0]);
    if (size < 4 || size > size_t(64) * 1024 * 1024)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle_.get(), ids[0], block.data()).code != heif_error_Ok)
        return {};
    // The block starts with the offset of the TIFF header behind these 4 bytes.
    const quint32 offset = qFromBigEndian<quint32>(block.constData());
    if (offset > size - 4)
        return {};
    return block.mid(qsizetype(4 + offset));
}
