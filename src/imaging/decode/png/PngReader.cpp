#include "imaging/decode/png/PngReader.h"

#include "core/SourceBounds.h"
#include "imaging/base/ImageSize.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/png/PngChunks.h"
#include "imaging/render/ImageResampler.h"

#include <QRgba64>
#include <QtEndian>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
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

// The bytes one read holds: libpng's own, counted as it allocates and
// frees them, and the reader's buffers.
struct Tally {
    qint64 held = 0;
    qint64 peak = 0;
    void add(qint64 bytes)
    {
        held += bytes;
        peak = std::max(peak, held);
    }
};

// libpng's allocations, each behind a prefix holding its size, so that
// freeing one takes it off the tally; each is charged to the decode's work
// as asked, and one past its bound is refused (libpng then fails the read,
// or passes over the ancillary chunk it wanted the memory for).
constexpr size_t sizePrefix = alignof(std::max_align_t);

png_voidp countedAllocation(png_structp png, png_alloc_size_t size)
{
    const qint64 asked = qint64(std::min<png_alloc_size_t>(size, png_alloc_size_t(1) << 62)); // past every bound
    if (!DecodeWork::chargeCurrent(DecodeWork::Kind::allocatedBytes, asked))
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size + sizePrefix));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    static_cast<Tally*>(png_get_mem_ptr(png))->add(qint64(size));
    return block + sizePrefix;
}

void countedFree(png_structp png, png_voidp pointer)
{
    if (!pointer)
        return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - sizePrefix;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<Tally*>(png_get_mem_ptr(png))->add(-qint64(size));
    std::free(block);
}

// zlib's inflate state and window, which libpng claims at the first row.
constexpr qint64 inflateBytes = 64 * 1024;

// How rows are held between libpng and the resampler: in as few bytes a
// pixel as keep what the pipeline uses of the samples: 8 bits a channel,
// but 16 for translucent ones, premultiplied before they lose precision (a
// colour rounded to 8 bits first would be off by a level more under a low
// alpha), and for 16-bit colours a profile converts, as stored (rounded
// first, a wide gamut's saturated colours come out levels off).
enum class Layout {
    grey8,       // one byte a pixel
    rgb8,        // R, G, B
    rgba8,       // R, G, B, A, not premultiplied
    rgba16,      // R, G, B, A, 16 bits each in the machine's order, not premultiplied
    grey16,      // 16 bits a sample in the machine's order, as the rest below
    rgb16,       // R, G, B
    greyAlpha16, // grey, A
};

int pixelBytes(Layout layout)
{
    switch (layout) {
    case Layout::grey8:
        return 1;
    case Layout::rgb8:
        return 3;
    case Layout::rgba8:
        return 4;
    case Layout::rgba16:
        return 8;
    case Layout::grey16:
        return 2;
    case Layout::rgb16:
        return 6;
    case Layout::greyAlpha16:
        return 4;
    }
    return 8;
}

bool hasAlpha(png_structp png, png_infop info)
{
    return png_get_valid(png, info, PNG_INFO_tRNS) || (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA);
}

bool isGrey(png_structp png, png_infop info)
{
    return !(png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR);
}

// `converted` when a profile converts the 16-bit samples as they are read.
Layout layoutFor(png_structp png, png_infop info, bool converted)
{
    const bool grey = isGrey(png, info);
    if (png_get_bit_depth(png, info) < 16) // palettes among them
        return hasAlpha(png, info) ? Layout::rgba8 : grey ? Layout::grey8 : Layout::rgb8;
    if (hasAlpha(png, info))
        return converted && grey ? Layout::greyAlpha16 : Layout::rgba16;
    if (!converted)
        return grey ? Layout::grey8 : Layout::rgb8;
    return grey ? Layout::grey16 : Layout::rgb16;
}

bool isWide(Layout layout)
{
    return layout == Layout::rgba16 || layout == Layout::grey16 || layout == Layout::rgb16
           || layout == Layout::greyAlpha16;
}

// The conversion of a 16-bit file's samples through `icc`, of the file's
// colour space; nothing for files of fewer bits (rounded already, they are
// converted as 8-bit pixels afterwards) or when `icc` does not convert them.
std::optional<ColourConversion::SampleConversion> conversionFor(png_structp png, png_infop info,
                                                                const QByteArray& icc)
{
    if (icc.isEmpty() || png_get_bit_depth(png, info) != 16)
        return std::nullopt;
    return isGrey(png, info) ? ColourConversion::SampleConversion::grey16(icc)
                             : ColourConversion::SampleConversion::rgb16(icc);
}

// Asks libpng for rows of `layout`, whatever is stored.
void request(png_structp png, png_infop info, Layout layout)
{
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    const bool keepsGrey = layout == Layout::grey8 || layout == Layout::grey16 || layout == Layout::greyAlpha16;
    if (!keepsGrey && !(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!isWide(layout))
        png_set_scale_16(png);
    else if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Translucent 16-bit pixels, `channels` colour samples and an alpha each,
// their colours converted by `conversion` at 16 bits, then premultiplied
// and made 8-bit. `colour` and `srgb` are scratch room for a row.
void toConvertedPixels(const ColourConversion::SampleConversion& conversion, const quint16* from, int channels,
                       int width, quint16* colour, quint16* srgb, QRgb* to)
{
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c)
            colour[x * channels + c] = from[x * (channels + 1) + c];
    conversion.toSrgb16(colour, srgb, width);
    for (int x = 0; x < width; ++x) {
        const quint16* p = srgb + 3 * x;
        to[x] = QRgba64::fromRgba64(p[0], p[1], p[2], from[x * (channels + 1) + channels]).premultiplied().toArgb32();
    }
}

// A row of `layout` as the resampler takes it, made by toPixels.
struct RowConversion {
    Layout layout;
    const ColourConversion::SampleConversion* conversion; // for 16-bit colours, else null
    std::vector<quint16>* colour;                         // scratch room for a row's colour samples
    std::vector<quint16>* srgb;                           // and for those converted
};

// `count` rows of `layout` from `from`, `stride` bytes apart, as the
// resampler takes them: QRgb, premultiplied, converted to sRGB when
// `rows.conversion` is given.
void toPixels(const RowConversion& rows, const uint8_t* from, qsizetype stride, int width, int count, QRgb* to)
{
    for (int y = 0; y < count; ++y, from += stride) {
        const uint8_t* p = from;
        const auto* wide = reinterpret_cast<const quint16*>(from);
        if (rows.conversion) {
            switch (rows.layout) {
            case Layout::grey16:
            case Layout::rgb16:
                rows.conversion->toSrgb(wide, to, width);
                break;
            case Layout::greyAlpha16:
            case Layout::rgba16:
                toConvertedPixels(*rows.conversion, wide, rows.layout == Layout::rgba16 ? 3 : 1, width,
                                  rows.colour->data(), rows.srgb->data(), to);
                break;
            default:
                break;
            }
            to += width;
            continue;
        }
        switch (rows.layout) {
        case Layout::grey8:
            for (int x = 0; x < width; ++x)
                *to++ = 0xFF000000u | 0x010101u * p[x];
            break;
        case Layout::rgb8:
            for (int x = 0; x < width; ++x, p += 3)
                *to++ = qRgb(p[0], p[1], p[2]);
            break;
        case Layout::rgba8:
            for (int x = 0; x < width; ++x, p += 4)
                *to++ = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
            break;
        case Layout::rgba16:
            for (int x = 0; x < width; ++x, p += 8) {
                quint16 s[4];
                std::memcpy(s, p, sizeof s);
                *to++ = QRgba64::fromRgba64(s[0], s[1], s[2], s[3]).premultiplied().toArgb32();
            }
            break;
        default: // the other 16-bit layouts are made for a conversion only
            break;
        }
    }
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
// setjmp as in streamRegion below.
std::optional<QSize> readSize(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return std::nullopt;
    return readHeader(png, info);
}

// libpng's own limits, as well as the allocator's: no image wider or
// taller than a source may be, no ancillary chunk larger than the header's
// walk reads, and few kept.
void setLimits(png_structp png)
{
    png_set_user_limits(png, SourceBounds::maxSourceSide, SourceBounds::maxSourceSide);
    png_set_chunk_malloc_max(png, png_alloc_size_t(PngChunks::maxChunkBytes));
    png_set_chunk_cache_max(png, 128);
}

// Runs `reading(png, info)` on a reader of `bytes` whose messages go
// nowhere and whose memory `tally` counts; `failed` when libpng cannot even
// start. A read outside any decode (the header's) is charged to a budget of
// its own, that of the smallest picture.
template <typename Reading, typename Result>
Result withReader(QByteArrayView bytes, Tally& tally, Result failed, const Reading& reading)
{
    std::optional<DecodeWork> own;
    if (!DecodeWork::current())
        own.emplace(0);
    const DecodeWork::Scope scope(own ? &*own : DecodeWork::current());
    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet, &tally, countedAllocation, countedFree);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed;
    }
    Source source{bytes};
    png_set_read_fn(png, &source, readBytes);
    setLimits(png);
    // Every ancillary chunk but tRNS is passed over unread: none changes the
    // samples libpng gives, and the photo's header reads the few that matter
    // (colours, EXIF) itself. So libpng never holds, inflates or checks a
    // text, profile, palette suggestion or calibration of any claimed size.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    Result result = reading(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

constexpr int bandRows = 64;

// What a read keeps that must outlive a jump out of libpng: it lives in the
// frame of readRegion's caller, as the C rules on setjmp require.
struct Buffers {
    std::unique_ptr<ImageResampler::RowStream> stream;
    std::vector<uint8_t> rows;      // rows as libpng hands them: a band, or an interlaced image whole
    std::vector<png_bytep> starts;  // each row's start, for an interlaced image
    std::vector<QRgb> pixels;       // a band as the resampler takes it
    std::optional<ColourConversion::SampleConversion> conversion;
    std::vector<quint16> colour; // a row's colour samples, for a conversion
    std::vector<quint16> srgb;   // and those converted
};

// readRegion up to the end of the decode.
// libpng's errors jump back to the frame that called setjmp: everything that
// outlives the jump lives in the caller's frame, and nothing here is used
// after it, as the C rules on setjmp require.
Outcome streamRegion(png_structp png, png_infop info, const QRectF& region, const QByteArray& icc,
                     const PngReader::Canvas& canvas, QImage& out, Buffers& b, Tally& tally)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::unreadable;
    const QSize size = readHeader(png, info);
    if (!SourceBounds::isAcceptable(size))
        return Outcome::unreadable;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    b.conversion = conversionFor(png, info, icc);
    const Layout layout = layoutFor(png, info, b.conversion.has_value());
    request(png, info, layout);
    const qsizetype rowBytes = qsizetype(size.width()) * pixelBytes(layout);
    if (qsizetype(png_get_rowbytes(png, info)) != rowBytes)
        return Outcome::unreadable;
    out = canvas(hasAlpha(png, info) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return Outcome::unreadable;
    tally.add(out.sizeInBytes());
    b.stream = std::make_unique<ImageResampler::RowStream>(size, ImageSize::pixels(region, size), out);
    tally.add(b.stream->workingBytes());
    const int heldRows = interlaced ? size.height() : bandRows;
    const qint64 scratch = b.conversion ? qint64(sizeof(quint16)) * size.width() * 6 : 0;
    const qint64 buffers = qint64(rowBytes) * heldRows + qint64(sizeof(QRgb)) * size.width() * bandRows
                           + (interlaced ? qint64(sizeof(png_bytep)) * size.height() : 0) + scratch;
    if (tally.held + buffers + inflateBytes > ImageSize::decodeMemoryLimit)
        return Outcome::unreadable;
    b.rows.resize(size_t(rowBytes) * size_t(heldRows));
    b.pixels.resize(size_t(size.width()) * bandRows);
    if (b.conversion) {
        b.colour.resize(size_t(size.width()) * 3);
        b.srgb.resize(size_t(size.width()) * 3);
    }
    tally.add(buffers);

    const int first = std::min(b.stream->firstNeededRow(), size.height());
    const int end = std::min(b.stream->endNeededRow(), size.height());
    const RowConversion conversion{layout, b.conversion ? &*b.conversion : nullptr, &b.colour, &b.srgb};
    const auto push = [&](const uint8_t* rows, int top, int count) {
        toPixels(conversion, rows, rowBytes, size.width(), count, b.pixels.data());
        b.stream->push(reinterpret_cast<const uint8_t*>(b.pixels.data()), qsizetype(size.width()) * 4, top, count);
    };
    if (interlaced) { // every pass crosses the whole image: all of it is read before any row is whole
        b.starts.resize(size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            b.starts[size_t(y)] = b.rows.data() + qsizetype(y) * rowBytes;
        png_read_image(png, b.starts.data());
        for (int top = first; top < end; top += bandRows)
            push(b.starts[size_t(top)], top, std::min(bandRows, end - top));
        return b.conversion ? Outcome::decodedInSrgb : Outcome::decoded;
    }
    for (int y = 0; y < first; ++y) // rows above the region are decoded, not kept
        png_read_row(png, b.rows.data(), nullptr);
    for (int top = first; top < end; top += bandRows) {
        const int count = std::min(bandRows, end - top);
        for (int r = 0; r < count; ++r)
            png_read_row(png, b.rows.data() + rowBytes * r, nullptr);
        push(b.rows.data(), top, count);
    }
    return b.conversion ? Outcome::decodedInSrgb : Outcome::decoded;
}

} // namespace

namespace PngReader {

std::optional<QSize> size(QByteArrayView bytes)
{
    Tally tally;
    return withReader(bytes, tally, std::optional<QSize>(), readSize);
}

Outcome readRegion(QByteArrayView bytes, const QRectF& region, const QByteArray& icc, const Canvas& canvas,
                   QImage& out, qint64* heldBytes)
{
    Tally tally;
    Outcome outcome = Outcome::unreadable;
    {
        Buffers buffers;
        outcome = withReader(bytes, tally, Outcome::unreadable, [&](png_structp png, png_infop info) {
            return streamRegion(png, info, region, icc, canvas, out, buffers, tally);
        });
    }
    if (outcome == Outcome::unreadable)
        out = QImage();
    if (heldBytes)
        *heldBytes = tally.peak;
    return outcome;
}

} // namespace PngReader
