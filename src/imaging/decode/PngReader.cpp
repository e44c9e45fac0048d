#include "imaging/decode/PngReader.h"

#include "core/SourceBounds.h"
#include "imaging/decode/ImageSize.h"
#include "imaging/render/ImageResampler.h"

#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using PngReader::Outcome;

struct Source {
    QByteArrayView bytes;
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

// Asks libpng for pixels of `format`, whatever is stored: 8-bit B, G, R, A
// (or X) in memory for Format_(A)RGB32, 16-bit R, G, B, A in the machine's
// order for Format_RGBA64.
void request(png_structp png, png_infop info, QImage::Format format)
{
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (format == QImage::Format_RGBA64) {
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_swap(png);
    } else {
        png_set_scale_16(png);
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_bgr(png);
        png_set_filler(png, 0xFF, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            png_set_swap_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The format a file is read into: 16 bits for translucent 16-bit samples,
// which are premultiplied before they lose precision (a colour rounded to
// 8 bits first would be off by a level more under a low alpha).
QImage::Format formatFor(png_structp png, png_infop info)
{
    const bool alpha =
        png_get_valid(png, info, PNG_INFO_tRNS) || (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA);
    if (!alpha)
        return QImage::Format_RGB32;
    return png_get_bit_depth(png, info) == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
}

// Reads the header and the chunks before the image data; the stored size.
// A file cut inside its first chunk of image data is refused here already,
// so that it is not taken in as a picture of a known size that no read can
// show.
QSize readHeader(png_structp png, png_infop info)
{
    png_read_info(png, info);
    const auto* source = static_cast<const Source*>(png_get_io_ptr(png));
    const qsizetype dataLength = qFromBigEndian<quint32>(source->bytes.constData() + source->at - 8);
    if (dataLength + 4 > source->bytes.size() - source->at) // its bytes and checksum
        png_error(png, "cut short");
    return QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
}

// The stored size; nothing when libpng refuses the chunks it is read from.
// setjmp as in readInto below.
std::optional<QSize> readSize(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return std::nullopt;
    return readHeader(png, info);
}

// Runs `reading(png, info)` on a reader of `bytes` whose messages go
// nowhere; `failed` when libpng cannot even start.
template <typename Reading, typename Result>
Result withReader(QByteArrayView bytes, Result failed, const Reading& reading)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed;
    }
    Source source{bytes};
    png_set_read_fn(png, &source, readBytes);
    // Text chunks are passed over as unknown ones the reader never keeps:
    // their bytes are skipped, never held or inflated.
    static const png_byte text[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, text, 3);
    Result result = reading(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// Decodes into `image`, left null on failure.
// libpng's errors jump back to the frame that called setjmp: everything that
// outlives the jump (the image, the row table) lives in the caller's frame,
// and nothing here is used after it, as the C rules on setjmp require.
void readInto(png_structp png, png_infop info, QImage& image, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png))) {
        image = QImage();
        return;
    }
    const QSize size = readHeader(png, info);
    const QImage::Format format = formatFor(png, info);
    const int pixelBytes = format == QImage::Format_RGBA64 ? 8 : 4;
    if (!SourceBounds::isAcceptable(size)
        || qint64(size.width()) * size.height() * pixelBytes > ImageSize::decodeMemoryLimit)
        png_error(png, "too large");
    request(png, info, format);
    image = QImage(size, format);
    if (image.isNull())
        png_error(png, "no memory");
    rows.resize(size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    png_read_image(png, rows.data());
}

constexpr int bandRows = 64;

// What a streamed read keeps that must outlive a jump out of libpng: it
// lives in the frame of readRegion's caller, as the C rules on setjmp require.
struct Streamed {
    std::unique_ptr<ImageResampler::RowStream> stream;
    std::vector<uint8_t> band; // up to bandRows rows as libpng hands them
    QImage premultiplied;      // the band of a 16-bit file, made 8-bit
};

// The band's rows [0, count) as the resampler takes them: premultiplied,
// 4 bytes a pixel; `stride` set to the bytes from one row to the next.
const uint8_t* premultipliedBand(Streamed& s, QImage::Format format, int width, int count, qsizetype& stride)
{
    if (format == QImage::Format_RGB32) {
        stride = qsizetype(width) * 4;
        return s.band.data();
    }
    if (format == QImage::Format_ARGB32) {
        stride = qsizetype(width) * 4;
        auto* pixels = reinterpret_cast<QRgb*>(s.band.data());
        for (qsizetype i = 0; i < qsizetype(width) * count; ++i)
            pixels[i] = qPremultiply(pixels[i]);
        return s.band.data();
    }
    // Premultiplied at 16 bits, then reduced, as a whole read converts it.
    const QImage wide(s.band.data(), width, count, qsizetype(width) * 8, QImage::Format_RGBA64);
    s.premultiplied = wide.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    stride = s.premultiplied.bytesPerLine();
    return s.premultiplied.constBits();
}

// readRegion up to the end of the decode; setjmp as in readInto.
Outcome streamRegion(png_structp png, png_infop info, const QRectF& region, const PngReader::Canvas& canvas,
                     QImage& out, Streamed& s)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::unreadable;
    const QSize size = readHeader(png, info);
    if (!SourceBounds::isAcceptable(size))
        return Outcome::unreadable;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return Outcome::interlaced;
    const QImage::Format format = formatFor(png, info);
    request(png, info, format);
    out = canvas(format == QImage::Format_RGB32 ? format : QImage::Format_ARGB32_Premultiplied);
    const qsizetype rowBytes = qsizetype(size.width()) * (format == QImage::Format_RGBA64 ? 8 : 4);
    if (out.isNull() || rowBytes * bandRows * 2 + out.sizeInBytes() > ImageSize::decodeMemoryLimit)
        return Outcome::unreadable;
    s.band.resize(size_t(rowBytes * bandRows));
    s.stream = std::make_unique<ImageResampler::RowStream>(size, ImageSize::pixels(region, size), out);
    const int first = std::min(s.stream->firstNeededRow(), size.height());
    const int end = std::min(s.stream->endNeededRow(), size.height());
    for (int y = 0; y < first; ++y) // rows above the region are decoded, not kept
        png_read_row(png, s.band.data(), nullptr);
    for (int top = first; top < end; top += bandRows) {
        const int count = std::min(bandRows, end - top);
        for (int r = 0; r < count; ++r)
            png_read_row(png, s.band.data() + rowBytes * r, nullptr);
        qsizetype stride = 0;
        const uint8_t* rows = premultipliedBand(s, format, size.width(), count, stride);
        s.stream->push(rows, stride, top, count);
    }
    return Outcome::decoded;
}

} // namespace

namespace PngReader {

std::optional<QSize> size(QByteArrayView bytes)
{
    return withReader(bytes, std::optional<QSize>(), readSize);
}

QImage read(QByteArrayView bytes)
{
    return withReader(bytes, QImage(), [](png_structp png, png_infop info) {
        QImage image;
        std::vector<png_bytep> rows;
        readInto(png, info, image, rows);
        if (image.isNull() || image.format() == QImage::Format_RGB32)
            return image;
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
}

Outcome readRegion(QByteArrayView bytes, const QRectF& region, const Canvas& canvas, QImage& out)
{
    Streamed streamed;
    const Outcome outcome = withReader(bytes, Outcome::unreadable, [&](png_structp png, png_infop info) {
        return streamRegion(png, info, region, canvas, out, streamed);
    });
    if (outcome != Outcome::decoded)
        out = QImage();
    return outcome;
}

} // namespace PngReader
