#include "imaging/decode/PngReader.h"

#include "core/SourceBounds.h"
#include "imaging/decode/ImageSize.h"
#include "imaging/decode/PngChunks.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

struct Source {
    const QByteArray& bytes;
    qsizetype at = 0;
};

void readBytes(png_structp png, png_bytep into, size_t count)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (count > size_t(source->bytes.size() - source->at))
        png_error(png, "truncated");
    std::memcpy(into, source->bytes.constData() + source->at, count);
    source->at += qsizetype(count);
}

// Warnings about damaged ancillary chunks change nothing in the pixels.
void quiet(png_structp, png_const_charp) {}

[[noreturn]] void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Asks libpng for 8-bit B, G, R, A (or X) in memory, whatever is stored.
void requestRgb32(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_bgr(png);
    png_set_filler(png, 0xFF, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Decodes into `image` (left null on failure); whether it has transparency.
// libpng's errors jump back to the frame that called setjmp: everything that
// outlives the jump (the image, the row table) lives in the caller's frame,
// and nothing here is used after it, as the C rules on setjmp require.
bool readInto(png_structp png, png_infop info, Source& source, QImage& image, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png))) {
        image = QImage();
        return false;
    }
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    const QSize size(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (!SourceBounds::isAcceptable(size) || qint64(size.width()) * size.height() * 4 > ImageSize::decodeMemoryLimit)
        png_error(png, "too large");
    const bool alpha = png_get_valid(png, info, PNG_INFO_tRNS)
                       || (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA);
    requestRgb32(png, info);
    image = QImage(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        png_error(png, "no memory");
    rows.resize(size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    png_read_image(png, rows.data());
    return alpha;
}

} // namespace

namespace PngReader {

bool isNeeded(const QByteArray& png)
{
    constexpr qsizetype header = 8 + 8; // signature, IHDR's length and type
    if (png.size() < header + 13 || png.mid(12, 4) != "IHDR")
        return false;
    const int depth = uchar(png[header + 8]);
    const int type = uchar(png[header + 9]);
    if (depth != 16 || (type != PNG_COLOR_TYPE_GRAY && type != PNG_COLOR_TYPE_RGB))
        return false;
    return PngChunks::anyBeforeData(png, {"tRNS"});
}

QImage read(const QByteArray& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    Source source{bytes};
    QImage image;
    std::vector<png_bytep> rows;
    const bool alpha = readInto(png, info, source, image, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (image.isNull())
        return {};
    return alpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

} // namespace PngReader
