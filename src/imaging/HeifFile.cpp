/*
 * Wraps a libheif context and the primary image handle of a HEIC/HEIF file. open reads the
 * container and rejects sizes outside the shared limits, decode turns a fractional region into a
 * resampled QImage, and exifTiffData returns the TIFF part of the first Exif block. Context and
 * handle sit in shared pointers with their libheif release functions, so copies of a HeifFile
 * share them. decode lets the caller choose the output size from the size actually decoded, then
 * feeds the resampler one interleaved row at a time.
 */
#include "imaging/HeifFile.h"

#include "imaging/ImageResampler.h"
#include "imaging/ImageSize.h"

#include <QFile>
#include <QThread>
#include <QtEndian>

#include <libheif/heif.h>

#include <vector>

namespace {

// libheif holds about 9 bytes a pixel while decoding to planar RGB (the
// HEVC decoder's own state included): more pixels than this would take the
// decode past 1 GiB.
constexpr qint64 maxDecodedPixels = (qint64(1) << 30) / 9;

} // namespace

bool HeifFile::isHeif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    // Only the first 64 bytes go to libheif's type check. Files shorter than 12 bytes are rejected
    // without calling it, and only a supported HEIF type counts.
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
    // With the 9-bytes-a-pixel estimate the cap is 2^30 / 9 ≈ 119.3 million pixels. A 12000 ×
    // 10000 image (120 million) is therefore refused even when its sides pass ImageSize.
    if (!ImageSize::isAcceptable(file.size_) || qint64(file.size_.width()) * file.size_.height() > maxDecodedPixels)
        return std::nullopt;
    return file;
}

QImage HeifFile::decode(const QRectF& region, const std::function<QSize(QSize decoded)>& sizeFor) const
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    // Deeper samples are reduced to 8 bits, which the row builder below relies on when it reads
    // one byte per sample.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    // Planar RGB, the form libheif makes with the least memory; rows are
    // interleaved strip by strip as the resampler reads them.
    if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB, heif_chroma_444, options.get()).code
            != heif_error_Ok
        || !decoded)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
    int strides[4] = {};
    const uint8_t* planes[4] = {
        heif_image_get_plane_readonly(decoded, heif_channel_R, &strides[0]),
        heif_image_get_plane_readonly(decoded, heif_channel_G, &strides[1]),
        heif_image_get_plane_readonly(decoded, heif_channel_B, &strides[2]),
        alpha ? heif_image_get_plane_readonly(decoded, heif_channel_Alpha, &strides[3]) : nullptr,
    };
    const QSize size(heif_image_get_width(decoded, heif_channel_R), heif_image_get_height(decoded, heif_channel_R));
    // Every plane must exist and share the red plane's width, since the row builder reads
    // size.width() bytes from each. Any mismatch yields a null image.
    if (!planes[0] || !planes[1] || !planes[2] || (alpha && !planes[3]) || !ImageSize::isAcceptable(size)
        || heif_image_get_width(decoded, heif_channel_G) != size.width()
        || heif_image_get_width(decoded, heif_channel_B) != size.width()
        || (alpha && heif_image_get_width(decoded, heif_channel_Alpha) != size.width()))
        return {};
    // The output size is chosen from the decoded size, not the container's declared one. An empty
    // size means no image.
    const QSize outSize = sizeFor(size);
    if (outSize.isEmpty())
        return {};
    QImage out(outSize, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // Builds row y in the resampler's scratch buffer as 32-bit pixels, premultiplied when there is
    // alpha to match Format_ARGB32_Premultiplied.
    auto row = [&](int y, uint8_t* scratch) -> const uint8_t* {
        const uint8_t* r = planes[0] + qsizetype(y) * strides[0];
        const uint8_t* g = planes[1] + qsizetype(y) * strides[1];
        const uint8_t* b = planes[2] + qsizetype(y) * strides[2];
        auto* pixels = reinterpret_cast<QRgb*>(scratch);
        if (alpha) {
            const uint8_t* a = planes[3] + qsizetype(y) * strides[3];
            for (int x = 0; x < size.width(); ++x)
                pixels[x] = qPremultiply(qRgba(r[x], g[x], b[x], a[x]));
        } else {
            for (int x = 0; x < size.width(); ++x)
                pixels[x] = qRgb(r[x], g[x], b[x]);
        }
        return scratch;
    };
    // Region fractions become source pixels: region (0.25, 0, 0.5, 1) of a 4000 × 3000 decode is
    // the rectangle (1000, 0, 2000, 3000).
    const QRectF pixels(region.x() * size.width(), region.y() * size.height(), region.width() * size.width(),
                        region.height() * size.height());
    ImageResampler::resample(size, row, pixels, out);
    return out;
}

QByteArray HeifFile::exifTiffData() const
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle_.get(), "Exif");
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(count);
    heif_image_handle_get_list_of_metadata_block_IDs(handle_.get(), "Exif", ids.data(), count);
    const size_t size = heif_image_handle_get_metadata_size(handle_.get(), ids[0]);
    // Blocks under 4 bytes cannot hold the offset, and blocks over 64 MiB are refused before
    // anything is allocated.
    if (size < 4 || size > size_t(64) * 1024 * 1024)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle_.get(), ids[0], block.data()).code != heif_error_Ok)
        return {};
    // The block starts with the offset of the TIFF header behind these 4 bytes.
    const quint32 offset = qFromBigEndian<quint32>(block.constData());
    // Since size is at least 4 here, size - 4 cannot wrap. For example, a 100-byte block with
    // offset 6 returns the 90 bytes from index 10.
    if (offset > size - 4)
        return {};
    return block.mid(qsizetype(4 + offset));
}
