#include "imaging/encode/PngEncoder.h"

#include "imaging/pipeline/ParallelStrips.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// zlib's default: the size Qt's writer made at the same speed on one core.
constexpr int compressionLevel = 6;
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

// One row filtered each of PNG's five ways, and the one kept.
struct Filtering {
    std::array<std::vector<uint8_t>, 5> trial;
    std::vector<uint8_t> above; // the row above as samples, zeros above the first
    std::vector<uint8_t> row;

    explicit Filtering(size_t bytes) : above(bytes), row(bytes)
    {
        for (auto& t : trial)
            t.resize(bytes + 1);
    }

    // `row` filtered against `above`: the filter whose bytes, read as signed
    // values, sum smallest in magnitude; its type byte first.
    const std::vector<uint8_t>& filtered(int pixelBytes)
    {
        const size_t n = row.size();
        const uint8_t* r = row.data();
        const uint8_t* b = above.data();
        for (int f = 0; f < 5; ++f)
            trial[size_t(f)][0] = uint8_t(f);
        uint8_t* none = trial[0].data() + 1;
        uint8_t* sub = trial[1].data() + 1;
        uint8_t* up = trial[2].data() + 1;
        uint8_t* average = trial[3].data() + 1;
        uint8_t* pae = trial[4].data() + 1;
        const size_t bpp = size_t(pixelBytes);
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? r[i - bpp] : 0;
            const int c = i >= bpp ? b[i - bpp] : 0;
            none[i] = r[i];
            sub[i] = uint8_t(r[i] - a);
            up[i] = uint8_t(r[i] - b[i]);
            average[i] = uint8_t(r[i] - ((a + b[i]) >> 1));
            pae[i] = uint8_t(r[i] - paeth(a, b[i], c));
        }
        size_t best = 0;
        quint64 bestSum = ~quint64(0);
        for (size_t f = 0; f < 5; ++f) {
            quint64 sum = 0;
            for (size_t i = 1; i <= n; ++i)
                sum += uint64_t(std::abs(int(int8_t(trial[f][i]))));
            if (sum < bestSum) {
                bestSum = sum;
                best = f;
            }
        }
        return trial[best];
    }

    // Moves to the next row: the current row becomes the one above.
    void next() { std::swap(above, row); }
};

// One strip of rows compressed: raw deflate data ending on a byte boundary
// (or the stream's end for the last strip), and the Adler-32 of the
// filtered bytes it holds.
struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t length = 0;
};

// Deflates `bytes` into `strip`, growing its buffer as needed.
void deflateInto(z_stream& z, Strip& strip, const uint8_t* bytes, size_t count, int flush)
{
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = uInt(count);
    do {
        if (strip.deflated.size() - z.total_out < 4096)
            strip.deflated.resize(std::max<size_t>(strip.deflated.size() * 2, 64 * 1024));
        z.next_out = strip.deflated.data() + z.total_out;
        z.avail_out = uInt(strip.deflated.size() - z.total_out);
        deflate(&z, flush);
    } while (z.avail_in > 0 || z.avail_out == 0);
}

Strip compressStrip(const QImage& image, bool alpha, int begin, int end)
{
    const int pixelBytes = alpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * size_t(pixelBytes);
    Filtering filtering(rowBytes);
    z_stream z{};
    deflateInit2(&z, compressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Primed with the filtered rows above the strip, as one stream would
    // have them in its window.
    const int primed = std::min(begin, int((deflateWindow + rowBytes) / (rowBytes + 1)));
    std::vector<uint8_t> dictionary;
    if (begin - primed > 0)
        samples(image, begin - primed - 1, alpha, filtering.row.data());
    for (int y = begin - primed; y < begin; ++y) {
        filtering.next();
        samples(image, y, alpha, filtering.row.data());
        const auto& row = filtering.filtered(pixelBytes);
        dictionary.insert(dictionary.end(), row.begin(), row.end());
    }
    if (!dictionary.empty()) {
        const size_t keep = std::min(dictionary.size(), deflateWindow);
        deflateSetDictionary(&z, dictionary.data() + dictionary.size() - keep, uInt(keep));
    }

    Strip strip;
    for (int y = begin; y < end; ++y) {
        filtering.next();
        samples(image, y, alpha, filtering.row.data());
        const auto& row = filtering.filtered(pixelBytes);
        strip.adler = adler32_z(strip.adler, row.data(), row.size());
        strip.length += row.size();
        deflateInto(z, strip, row.data(), row.size(), Z_NO_FLUSH);
    }
    deflateInto(z, strip, nullptr, 0, end == image.height() ? Z_FINISH : Z_SYNC_FLUSH);
    strip.deflated.resize(z.total_out);
    deflateEnd(&z);
    return strip;
}

} // namespace

namespace PngEncoder {

QByteArray encode(const QImage& source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage image = source.format() == format ? source : source.convertToFormat(format);

    std::vector<Strip> strips(size_t(image.height())); // at each strip's first row
    ParallelStrips::run(
        image.height(), [&](int begin, int end) { strips[size_t(begin)] = compressStrip(image, alpha, begin, end); },
        stripRows);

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
    // One image data chunk a strip: the zlib header goes before the first,
    // the checksum of all the filtered rows after the last.
    std::vector<const Strip*> made;
    for (const Strip& strip : strips)
        if (!strip.deflated.empty())
            made.push_back(&strip);
    uLong adler = adler32(0, nullptr, 0);
    QByteArray data;
    for (size_t i = 0; i < made.size(); ++i) {
        data.clear();
        if (i == 0)
            data.append("\x78\x9C", 2); // deflate, 32 KiB window, no dictionary
        data.append(reinterpret_cast<const char*>(made[i]->deflated.data()), qsizetype(made[i]->deflated.size()));
        adler = adler32_combine(adler, made[i]->adler, z_off_t(made[i]->length));
        if (i + 1 == made.size()) {
            char checksum[4];
            qToBigEndian(quint32(adler), checksum);
            data.append(checksum, 4);
        }
        appendChunk(png, "IDAT", data.constData(), data.size());
    }
    appendChunk(png, "IEND", "", 0);
    return png;
}

} // namespace PngEncoder
