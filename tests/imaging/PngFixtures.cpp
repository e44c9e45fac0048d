/*
 * Builds PNG files for decoder tests and decodes them with libpng as a reference. file and file16
 * fill rows of samples taken from sample and written and pass them to encoded, which writes them
 * with libpng, using a hook to add PLTE, tRNS or iCCP before the header goes out. zeros assembles
 * its file by hand: chunk frames each chunk, imageDataBytes sizes the inflated rows, and
 * deflatedZeros repeats one precompressed block so that even huge images are built quickly.
 * libpngDecoded uses libpng's simplified reader to produce Qt-layout pixels to compare against.
 */
#include "imaging/PngFixtures.h"

#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <functional>
#include <vector>

namespace PngFixtures {

// Palette files store one index a pixel, so they share the default of one sample with grey.
int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Unsigned multiplication wraps, mixing x, y and channel into bits that are then masked to depth.
// For example, depth 1 keeps only 0 or 1, and depth 16 keeps up to 65535.
int sample(int x, int y, int c, int depth)
{
    const unsigned v = unsigned(x * 2654435761u) ^ unsigned(y * 40503u + c * 977u);
    return int((v >> 7) & ((1u << depth) - 1));
}

namespace {

// A file of rows of packed samples (16-bit ones big-endian, as PNG stores
// them), written by libpng; `before` adds chunks ahead of the header's writing.
QByteArray encoded(int width, int depth, int colourType, bool interlaced,
                   const std::vector<std::vector<png_byte>>& rows,
                   const std::function<void(png_structp, png_infop)>& before)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t size) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(size));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(rows.size()), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The hook must run after png_set_IHDR and before png_write_info, because libpng writes PLTE,
    // tRNS and iCCP together with the header chunks.
    if (before)
        before(png, info);
    png_write_info(png, info);
    // Below 8 bits each row holds one sample a byte, and packing makes libpng pack them into the
    // bit width the header declares.
    if (depth < 8)
        png_set_packing(png);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

QByteArray file(const PngForm& form, int side)
{
    // There is one palette entry for each index value the depth allows. The alpha values i*53 wrap
    // when converted to a byte, so i = 5 gives 265 mod 256 = 9.
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << form.depth); ++i) {
            palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 101)});
            alphas.push_back(png_byte(i * 53));
        }
    }
    // Grey forms read key.gray, which copies channel 0's sample.
    png_color_16 key{};
    key.red = png_uint_16(keyed(0, form.depth));
    key.green = png_uint_16(keyed(1, form.depth));
    key.blue = png_uint_16(keyed(2, form.depth));
    key.gray = key.red;
    const int channels = PngFixtures::channels(form.colourType);
    const int bytes = form.depth == 16 ? 2 : 1;
    // Sub-byte depths still take a whole byte a sample here; encoded packs them later.
    std::vector<std::vector<png_byte>> rows(side, std::vector<png_byte>(size_t(side * channels * bytes)));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = written(x, y, c, form.depth);
                png_byte* at = rows[size_t(y)].data() + (x * channels + c) * bytes;
                if (bytes == 2)
                    qToBigEndian(quint16(v), at);
                else
                    *at = png_byte(v);
            }
    return encoded(side, form.depth, form.colourType, form.interlaced, rows, [&](png_structp png, png_infop info) {
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), int(palette.size()));
        // Palette forms give each entry its own alpha; grey and RGB forms give a single key colour
        // instead.
        if (form.transparency)
            png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()),
                         alphas.empty() ? &key : nullptr);
    });
}

// Only whole rows are written, so leftover samples are dropped. For example, RGB at width 3 takes
// 9 samples a row, so 20 samples make 2 rows and the last 2 are ignored.
QByteArray file16(int colourType, int width, const std::vector<quint16>& samples, bool interlaced,
                  const QByteArray& icc)
{
    const int channels = PngFixtures::channels(colourType);
    const size_t rowSamples = size_t(width) * size_t(channels);
    std::vector<std::vector<png_byte>> rows;
    for (size_t at = 0; at + rowSamples <= samples.size(); at += rowSamples) {
        std::vector<png_byte> row(rowSamples * 2);
        for (size_t i = 0; i < rowSamples; ++i)
            qToBigEndian(samples[at + i], row.data() + 2 * i);
        rows.push_back(std::move(row));
    }
    return encoded(width, 16, colourType, interlaced, rows, [&icc](png_structp png, png_infop info) {
        if (!icc.isEmpty())
            png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                         reinterpret_cast<png_const_bytep>(icc.constData()), png_uint_32(icc.size()));
    });
}

// Pixel (3, 5) lies off the key diagonals, since 8 % 7 is not 0, so its own samples already match
// the key.
int keyed(int channel, int depth)
{
    return sample(3, 5, channel, depth);
}

// For example, (0, 0) and (3, 4) hold the key colour, while (1, 0) holds its own sample.
int written(int x, int y, int channel, int depth)
{
    // The key colour appears for real where a pixel takes (3, 5)'s samples.
    return (x + y) % 7 == 0 ? keyed(channel, depth) : sample(x, y, channel, depth);
}

namespace {

// The frame is a big-endian length, the type, the data, and a CRC taken over the type and data
// only, skipping the length's 4 bytes.
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    out.append(type, 4).append(data);
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(out.constData() + 4), uInt(data.size() + 4)));
    out.append(4, '\0');
    qToBigEndian(crc, out.data() + out.size() - 4);
    return out;
}

// The bytes of the rows libpng inflates for a `width` x `height` image of
// `bits` a pixel: a filter byte and the packed samples a row, pass by pass
// when interlaced.
qint64 imageDataBytes(qint64 width, qint64 height, int bits, bool interlaced)
{
    // Each row is one filter byte plus the packed bits rounded up to whole bytes. For example,
    // width 5 at 1 bit gives 1 + 12/8 = 2 bytes. A pass with no columns or no rows adds nothing.
    const auto rows = [bits](qint64 w, qint64 h) { return w > 0 && h > 0 ? h * (1 + (w * bits + 7) / 8) : 0; };
    if (!interlaced)
        return rows(width, height);
    // These are the Adam7 starts and steps for each pass. For example, at width 3 pass 2 (start 4,
    // step 8) gets (3-4+7)/8 = 0 columns.
    const int xStart[] = {0, 4, 0, 2, 0, 1, 0}, xStep[] = {8, 8, 4, 4, 2, 2, 1};
    const int yStart[] = {0, 0, 4, 0, 2, 0, 1}, yStep[] = {8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (int p = 0; p < 7; ++p)
        total += rows((width - xStart[p] + xStep[p] - 1) / xStep[p], (height - yStart[p] + yStep[p] - 1) / yStep[p]);
    return total;
}

// A zlib stream of `count` zero bytes: blocks of a MiB compressed once, each
// ended by a full flush so that it refers to nothing before it and can be
// repeated, then a closing empty block and the Adler-32 of the zeros.
QByteArray deflatedZeros(qint64 count)
{
    const qint64 piece = qint64(1) << 20;
    const std::vector<Bytef> zero(size_t(piece), 0);
    const auto deflated = [&zero](qint64 bytes, bool withHeader) {
        z_stream z{};
        deflateInit(&z, 9);
        std::vector<Bytef> out(deflateBound(&z, uLong(bytes)) + 16);
        z.next_in = const_cast<Bytef*>(zero.data());
        z.avail_in = uInt(bytes);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // A full flush without finishing ends the output on a byte boundary with no trailer, so
        // blocks can be concatenated.
        deflate(&z, Z_FULL_FLUSH);
        QByteArray block(reinterpret_cast<const char*>(out.data()), qsizetype(z.total_out));
        deflateEnd(&z);
        // Only the first piece keeps the 2-byte zlib header; later pieces drop it to continue the
        // same stream.
        return withHeader ? block : block.mid(2);
    };
    // Compressing zero bytes yields the zlib header plus an empty flushed block, so the stream is
    // valid even when count is 0.
    QByteArray stream = deflated(0, true);
    const QByteArray whole = deflated(piece, false);
    for (qint64 done = 0; done < count; done += piece)
        stream.append(count - done >= piece ? whole : deflated(count - done, false));
    stream.append("\x01\x00\x00\xFF\xFF", 5); // a final stored block holding nothing
    // Adler-32 of n zeros: its sum of bytes stays 1, the sum of those sums is n.
    const quint32 adler = quint32((count % 65521) << 16 | 1);
    stream.append(4, '\0');
    qToBigEndian(adler, stream.data() + stream.size() - 4);
    return stream;
}

} // namespace

QByteArray zeros(int width, int height, int colourType, int depth, bool interlaced)
{
    // Bytes 10 and 11, the compression and filter methods, stay 0, which is the only value PNG
    // defines.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.append(chunk("IHDR", header));
    // Palette files need a PLTE chunk before the image data; a single black entry covers index 0,
    // the only index zero bytes can hold.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        out.append(chunk("PLTE", QByteArray(3, '\0')));
    const int bits = depth * channels(colourType);
    // Every filter byte is also zero, meaning no filter, so the zero stream decodes to all-zero
    // samples.
    out.append(chunk("IDAT", deflatedZeros(imageDataBytes(width, height, bits, interlaced))));
    out.append(chunk("IEND", QByteArray()));
    return out;
}

QImage libpngDecoded(const QByteArray& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size())))
        return {};
    // The alpha flag is read before format is overwritten with the requested layout.
    const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = PNG_FORMAT_BGRA; // QRgb's bytes on a little-endian machine
    QImage out(int(image.width), int(image.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The row stride is taken from the QImage, so any padding Qt adds at the end of a line is
    // respected.
    if (!png_image_finish_read(&image, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return out;
}

} // namespace PngFixtures
