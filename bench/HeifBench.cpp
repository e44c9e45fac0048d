// tavelo-bench command that writes HEIF test photos in the forms that cost
// the decoder most: a large ICC profile in the colr box, or nclx codes
// libheif does not know.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <libheif/heif.h>

#include <cstdio>
#include <memory>

namespace {

using BenchArgs::option;

// Display P3, padded to `bytes` with the header's size saying so: still a
// valid profile, as large as asked.
QByteArray paddedProfile(qint64 bytes)
{
    QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    if (bytes > icc.size()) {
        icc.resize(qsizetype(bytes), '\0');
        qToBigEndian<quint32>(quint32(bytes), icc.data());
    }
    return icc;
}

heif_image* rgbImage(const QImage& pixels)
{
    heif_image* image = nullptr;
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
            .code
        != heif_error_Ok)
        return nullptr;
    heif_image_add_plane(image, heif_channel_interleaved, pixels.width(), pixels.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            uint8_t* at = plane + qsizetype(y) * stride + x * 3;
            at[0] = uint8_t(qRed(p)), at[1] = uint8_t(qGreen(p)), at[2] = uint8_t(qBlue(p));
        }
    return image;
}

int makeHeif(const QStringList& args)
{
    const int width = option(args, QStringLiteral("--width"), QStringLiteral("480")).toInt();
    const int height = option(args, QStringLiteral("--height"), QStringLiteral("320")).toInt();
    const qint64 profileBytes = option(args, QStringLiteral("--profile-bytes"), QStringLiteral("0")).toLongLong();
    const QStringList codes = option(args, QStringLiteral("--nclx")).split(u',', Qt::SkipEmptyParts);
    const QString out = option(args, QStringLiteral("--out"));
    if (out.isEmpty() || width <= 0 || height <= 0 || (!codes.isEmpty() && codes.size() != 3)) {
        std::fprintf(stderr, "make-heif: --out FILE.heic required; --nclx PRIMARIES,TRANSFER,MATRIX\n");
        return 2;
    }
    QImage pixels(width, height, QImage::Format_RGB32);
    QPainter(&pixels).fillRect(pixels.rect(), QLinearGradient(0, 0, width, height));
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rgbImage(pixels), heif_image_release);
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (!image
        || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        std::fprintf(stderr, "make-heif: no HEVC encoder\n");
        return 1;
    }
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> hevc(encoder, heif_encoder_release);
    if (profileBytes > 0) {
        const QByteArray icc = paddedProfile(profileBytes);
        heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(), size_t(icc.size()));
    }
    const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    const std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    if (!codes.isEmpty()) {
        options->output_nclx_profile = nclx.get();
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(context.get(), image.get(), hevc.get(), options.get(), &handle).code
        != heif_error_Ok) {
        std::fprintf(stderr, "make-heif: encoding failed\n");
        return 1;
    }
    heif_image_handle_release(handle);
    QByteArray bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* into) {
                           static_cast<QByteArray*>(into)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context.get(), &writer, &bytes);
    // libheif's encoder writes only codes it knows: the box is set afterwards.
    const qsizetype colr = bytes.indexOf("colrnclx");
    for (int i = 0; i < codes.size() && colr >= 0; ++i)
        qToBigEndian<quint16>(quint16(codes[i].toInt()), bytes.data() + colr + 8 + 2 * i);
    QFile file(out);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-heif: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %dx%d, %.1f MB\n", qPrintable(out), width, height, QFile(out).size() / 1e6);
    return 0;
}

BenchCommandRegistration makeHeifCommand(
    {"make-heif",
     "make-heif [--width W --height H] [--profile-bytes N] [--nclx PRIMARIES,TRANSFER,MATRIX] --out FILE.heic",
     makeHeif, true});

} // namespace
