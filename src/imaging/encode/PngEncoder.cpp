#include "imaging/encode/PngEncoder.h"

#include "imaging/base/ParallelStrips.h"

#include <QtEndian>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr size_t deflateWindow = 32 * 1024;
constexpr int stripRows = 64; // at least, so that each strip's priming costs little

void appendChunk(QByteArray& png, const char* type, const char* data, qsizetype size)
{
    char header[8];
    qToBigEndian(quint32(size), header);
    std::memcpy(header + 4, type, 4);
    png.append(header, 8).append(data, size);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(size));
    char tail[4];
    qToBigEndian(quint32(crc), tail);
    png.append(tail, 4);
}

// Row `y` of `image` (RGB32 or ARGB32_Premultiplied) as PNG samples: R, G, B
// and, with `alpha`, A, colours no longer premultiplied, by Qt's own
// conversion, as its writer made them (qUnpremultiply alone rounds some a
// level apart).
void samples(const QImage& image, int y, bool alpha, uint8_t* out)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    if (alpha) {
        const QImage row = QImage(image.constScanLine(y), width, 1, image.bytesPerLine(), image.format())
                               .convertToFormat(QImage::Format_ARGB32);
        const auto* plain = reinterpret_cast<const QRgb*>(row.constBits());
        for (int x = 0; x < width; ++x, out += 4) {
            const QRgb p = plain[x];
            out[0] = uint8_t(qRed(p));
            out[1] = uint8_t(qGreen(p));
            out[2] = uint8_t(qBlue(p));
            out[3] = uint8_t(qAlpha(p));
        }
        return;
    }
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = uint8_t(qRed(pixels[x]));
        out[1] = uint8_t(qGreen(pixels[x]));
        out[2] = uint8_t(qBlue(pixels[x]));
    }
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The magnitude of a filtered byte read as a signed value.
inline uint32_t magnitude(uint8_t v)
{
    return uint32_t(std::abs(int(int8_t(v))));
}

// Row `r` (`n` bytes, `bpp` a pixel) filtered against the row above `b`
// each of PNG's five ways into `out` (none, sub, up, average, Paeth), and
// the magnitudes each way's bytes sum to (in 32 bits: past 33 million
// bytes a row they wrap, which could only make the choice poorer). Past the
// first pixel it has no branch, so the compiler vectorises it; an AVX2
// build of it is chosen at run time where the processor has AVX2.
__attribute__((target_clones("avx2", "default"))) void filterAllWays(
    const uint8_t* __restrict r, const uint8_t* __restrict b, size_t n, size_t bpp, uint8_t* __restrict none,
    uint8_t* __restrict sub, uint8_t* __restrict up, uint8_t* __restrict average, uint8_t* __restrict pae,
    uint32_t* sums)
{
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    const size_t first = std::min(bpp, n);
    for (size_t i = 0; i < first; ++i) { // nothing to the left: a and c are zero
        none[i] = r[i];
        sub[i] = r[i];
        up[i] = uint8_t(r[i] - b[i]);
        average[i] = uint8_t(r[i] - (b[i] >> 1));
        pae[i] = uint8_t(r[i] - paeth(0, b[i], 0));
        s0 += magnitude(none[i]);
        s1 += magnitude(sub[i]);
        s2 += magnitude(up[i]);
        s3 += magnitude(average[i]);
        s4 += magnitude(pae[i]);
    }
    for (size_t i = first; i < n; ++i) {
        const int x = r[i], a = r[i - bpp], u = b[i], c = b[i - bpp];
        const int pa = std::abs(u - c), pb = std::abs(a - c), pc = std::abs(a + u - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
        none[i] = uint8_t(x);
        sub[i] = uint8_t(x - a);
        up[i] = uint8_t(x - u);
        average[i] = uint8_t(x - ((a + u) >> 1));
        pae[i] = uint8_t(x - predicted);
        s0 += magnitude(none[i]);
        s1 += magnitude(sub[i]);
        s2 += magnitude(up[i]);
        s3 += magnitude(average[i]);
        s4 += magnitude(pae[i]);
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    sums[3] = s3;
    sums[4] = s4;
}

// One row filtered each of PNG's five ways, and the one kept.
struct Filtering {
    std::array<std::vector<uint8_t>, 5> trial;
    std::vector<uint8_t> above; // the row above as samples, zeros above the first
    std::vector<uint8_t> row;

    explicit Filtering(size_t bytes) : above(bytes), row(bytes)
    {
        for (size_t f = 0; f < trial.size(); ++f) {
            trial[f].resize(bytes + 1);
            trial[f][0] = uint8_t(f); // the filter type before the bytes
        }
    }

    // `row` filtered against `above`: the filter whose bytes, read as signed
    // values, sum smallest in magnitude (the first of equal ones); its type
    // byte first.
    const std::vector<uint8_t>& filtered(int pixelBytes)
    {
        uint32_t sums[5];
        filterAllWays(row.data(), above.data(), row.size(), size_t(pixelBytes), trial[0].data() + 1,
                      trial[1].data() + 1, trial[2].data() + 1, trial[3].data() + 1, trial[4].data() + 1, sums);
        size_t best = 0;
        for (size_t f = 1; f < trial.size(); ++f)
            if (sums[f] < sums[best])
                best = f;
        return trial[best];
    }

    // Moves to the next row: the current row becomes the one above.
    void next() { std::swap(above, row); }
};

// One strip of rows compressed: raw deflate data ending on a byte boundary
// (or the stream's end for the last strip), the CRC-32 of those bytes (for
// its image data chunk) and the Adler-32 of the filtered bytes it holds.
struct Strip {
    QByteArray deflated; // grown without clearing
    uint32_t crc = 0;
    uint32_t adler = 1;
    size_t length = 0;
    bool made = false;
};

// What one strip's compression needs besides its rows: ISA-L's state, far
// too large for a thread's stack, and the room its level asks for.
struct Deflater {
    isal_zstream stream;
    std::vector<uint8_t> levelRoom = std::vector<uint8_t>(ISAL_DEF_LVL3_DEFAULT);
};

// Deflates `count` bytes at `bytes` after the `dictionary` bytes that stood
// before them, into `strip`: ended on a byte boundary, or as the stream's
// end when `last`. False when ISA-L refuses.
bool deflateStrip(Deflater& d, int level, QByteArrayView dictionary, const uint8_t* bytes, size_t count, bool last,
                  Strip& strip)
{
    isal_zstream& z = d.stream;
    isal_deflate_init(&z);
    z.level = uint32_t(level);
    z.level_buf = d.levelRoom.data();
    z.level_buf_size = uint32_t(d.levelRoom.size());
    z.flush = SYNC_FLUSH;
    z.end_of_stream = last;
    if (!dictionary.isEmpty()
        && isal_deflate_set_dict(&z, reinterpret_cast<uint8_t*>(const_cast<char*>(dictionary.data())),
                                 uint32_t(dictionary.size()))
               != COMP_OK)
        return false;
    z.next_in = const_cast<uint8_t*>(bytes);
    z.avail_in = uint32_t(count);
    strip.deflated.resize(qsizetype(count / 2 + 4096));
    do {
        if (strip.deflated.size() - qsizetype(z.total_out) < 4096)
            strip.deflated.resize(strip.deflated.size() * 2);
        z.next_out = reinterpret_cast<uint8_t*>(strip.deflated.data()) + z.total_out;
        z.avail_out = uint32_t(strip.deflated.size() - qsizetype(z.total_out));
        if (isal_deflate(&z) != COMP_OK)
            return false;
    } while (z.avail_in > 0 || z.avail_out == 0);
    // Every byte in and out, up to the byte boundary or the stream's end.
    if (z.internal_state.state != (last ? ZSTATE_END : ZSTATE_NEW_HDR))
        return false;
    strip.deflated.resize(qsizetype(z.total_out));
    return true;
}

// Rows [begin, end) of `image` filtered, then compressed into a strip.
Strip compressStrip(const QImage& image, bool alpha, int level, int begin, int end)
{
    const int pixelBytes = alpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * size_t(pixelBytes);
    Filtering filtering(rowBytes);
    // The filtered rows above the strip first, as one stream would have
    // them in its window, then the strip's own.
    const int primed = std::min(begin, int((deflateWindow + rowBytes) / (rowBytes + 1)));
    if (begin - primed > 0)
        samples(image, begin - primed - 1, alpha, filtering.row.data());
    std::vector<uint8_t> rows;
    rows.reserve((rowBytes + 1) * size_t(end - begin + primed));
    for (int y = begin - primed; y < end; ++y) {
        filtering.next();
        samples(image, y, alpha, filtering.row.data());
        const auto& row = filtering.filtered(pixelBytes);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    const size_t primedBytes = std::min((rowBytes + 1) * size_t(primed), deflateWindow);
    const size_t stripStart = (rowBytes + 1) * size_t(primed);
    const QByteArrayView dictionary(rows.data() + stripStart - primedBytes, qsizetype(primedBytes));
    Strip strip;
    strip.length = rows.size() - stripStart;
    strip.adler = isal_adler32(1, rows.data() + stripStart, strip.length);
    const auto deflater = std::make_unique<Deflater>();
    strip.made = deflateStrip(*deflater, level, dictionary, rows.data() + stripStart, strip.length,
                              end == image.height(), strip);
    if (strip.made)
        strip.crc = crc32_gzip_refl(0, reinterpret_cast<const uint8_t*>(strip.deflated.constData()),
                                    uint64_t(strip.deflated.size()));
    return strip;
}

// compressStrip, which never throws: memory it cannot have fails the strip.
Strip compressedOrFailed(const QImage& image, bool alpha, int level, int begin, int end)
{
    try {
        return compressStrip(image, alpha, level, begin, end);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

namespace PngEncoder {

QByteArray encode(const QImage& source, int level)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage image = source.format() == format ? source : source.convertToFormat(format);

    std::vector<Strip> strips(size_t(image.height())); // at each strip's first row
    std::atomic<bool> failed = false;
    ParallelStrips::run(
        image.height(),
        [&](int begin, int end) {
            Strip& strip = strips[size_t(begin)];
            strip = compressedOrFailed(image, alpha, level, begin, end);
            if (!strip.made)
                failed = true;
        },
        stripRows);
    if (failed)
        return {};
    std::vector<const Strip*> made;
    for (const Strip& strip : strips)
        if (strip.made)
            made.push_back(&strip);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char header[13];
    qToBigEndian(quint32(image.width()), header);
    qToBigEndian(quint32(image.height()), header + 4);
    header[8] = 8;                 // bits a sample
    header[9] = char(alpha ? 6 : 2); // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
    appendChunk(png, "IHDR", header, 13);
    appendChunk(png, "sRGB", "\0", 1); // perceptual
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        char resolution[9];
        qToBigEndian(quint32(image.dotsPerMeterX()), resolution);
        qToBigEndian(quint32(image.dotsPerMeterY()), resolution + 4);
        resolution[8] = 1; // metres
        appendChunk(png, "pHYs", resolution, 9);
    }
    // One image data chunk a strip, its CRC joined from the strip's: the
    // zlib header goes before the first, the checksum of all the filtered
    // rows after the last.
    qsizetype total = png.size() + 12 * qsizetype(made.size() + 1) + 6;
    for (const Strip* strip : made)
        total += strip->deflated.size();
    png.reserve(total);
    uLong adler = adler32(0, nullptr, 0);
    for (size_t i = 0; i < made.size(); ++i) {
        const Strip& strip = *made[i];
        const bool first = i == 0, last = i + 1 == made.size();
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.length));
        QByteArray head("IDAT", 4);
        if (first)
            head.append("\x78\x5E", 2); // deflate, 32 KiB window, a fast level, no dictionary
        char checksum[4];
        qToBigEndian(quint32(adler), checksum);
        const qsizetype length = head.size() - 4 + strip.deflated.size() + (last ? 4 : 0);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
        crc = crc32_combine(crc, strip.crc, z_off_t(strip.deflated.size()));
        if (last)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(checksum), 4);
        char size[4], tail[4];
        qToBigEndian(quint32(length), size);
        qToBigEndian(quint32(crc), tail);
        png.append(size, 4).append(head);
        png.append(strip.deflated);
        if (last)
            png.append(checksum, 4);
        png.append(tail, 4);
    }
    appendChunk(png, "IEND", "", 0);
    return png;
}

} // namespace PngEncoder
