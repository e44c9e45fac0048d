#include "imaging/render/ImageResampler.h"

#include "imaging/base/ImageSize.h"
#include "imaging/base/ParallelStrips.h"
#include "imaging/base/ProcessorFeatures.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <immintrin.h>
#endif
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
// The filter loops are the hot path of every decode; they vectorise at -O3.
#pragma GCC optimize("O3")
#endif

namespace {

constexpr double lobes = 3;
constexpr int precisionBits = 14;
constexpr int32_t one = 1 << precisionBits;
constexpr int32_t half = one / 2;
// Below this many output pixels a strip costs less than handing it over.
constexpr int stripPixels = 64 * 1024;

double sinc(double x)
{
    if (x == 0)
        return 1;
    x *= M_PI;
    return std::sin(x) / x;
}

double lanczos(double x)
{
    return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx"))) void zeroUpperHalves()
{
    _mm256_zeroupper();
}
#endif

// Qt's AVX2 fills (QImage::fill, a solid fillRect) return with the upper
// halves of the vector registers in use, and until they are cleared every
// SSE instruction on that thread pays a penalty: the taps' sines and double
// maths ran ten times slower after one. Clearing them is one instruction.
void clearUpperHalves()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (ProcessorFeatures::avx())
        zeroUpperHalves();
#endif
}

// For each output sample along one axis: the first source sample it reads
// and its integer weights, which sum to exactly `one`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int32_t> weights; // `width` per output sample
    // The same weights as 16-bit pairs, each pair repeated four times: the
    // row filter's madd operand for two taps on one side, two on the other.
    std::vector<int32_t> pairs; // `width` x 2 per output sample
    int width = 0;

    Taps(double start, double length, int sourceSize, int outSize)
    {
        clearUpperHalves();
        const double scale = length / outSize;
        const double widen = std::max(scale, 1.0);
        const double support = lobes * widen;
        // A multiple of four: the wide filter loop reads taps four at a time,
        // the ones past `count` weighing zero.
        width = (int(std::ceil(support)) * 2 + 1 + 3) / 4 * 4;
        first.resize(size_t(outSize));
        count.resize(size_t(outSize));
        weights.assign(size_t(outSize) * size_t(width), 0);
        std::vector<double> w(static_cast<size_t>(width));
        for (int i = 0; i < outSize; ++i) {
            const double centre = start + (i + 0.5) * scale;
            int lo = std::max(int(std::floor(centre - support)), 0);
            int hi = std::min(int(std::ceil(centre + support)), sourceSize);
            hi = std::min(hi, lo + width);
            if (hi <= lo) { // a region beyond the source: its nearest sample
                lo = std::clamp(int(centre), 0, sourceSize - 1);
                hi = lo + 1;
            }
            double sum = 0;
            for (int j = lo; j < hi; ++j)
                sum += (w[size_t(j - lo)] = lanczos((j + 0.5 - centre) / widen));
            if (!(std::abs(sum) > 1e-9)) {
                std::fill(w.begin(), w.end(), 0.0);
                w[size_t(std::clamp(int(centre), lo, hi - 1) - lo)] = sum = 1;
            }
            int32_t* row = &weights[size_t(i) * size_t(width)];
            int32_t total = 0;
            int biggest = 0;
            for (int j = 0; j < hi - lo; ++j) {
                row[j] = int32_t(std::lround(w[size_t(j)] / sum * one));
                total += row[j];
                if (row[j] > row[biggest])
                    biggest = j;
            }
            row[biggest] += one - total; // exact unit gain: flat areas stay exact
            first[size_t(i)] = lo;
            count[size_t(i)] = hi - lo;
        }
        pairs.resize(weights.size() * 2);
        for (size_t i = 0; i + 1 < weights.size(); i += 2) {
            const int32_t pair = int32_t((uint32_t(uint16_t(weights[i + 1])) << 16) | uint16_t(weights[i]));
            for (size_t j = 0; j < 4; ++j)
                pairs[i * 2 + j] = pair;
        }
    }

    qint64 bytes() const
    {
        return qint64(sizeof(int)) * qint64(first.size() + count.size())
               + qint64(sizeof(int32_t)) * qint64(weights.size() + pairs.size());
    }
};

inline uint8_t clamp8(int32_t v)
{
    v = (v + half) >> precisionBits;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One source row filtered horizontally into `out` (4 bytes a pixel).
void filterRowScalar(const uint8_t* in, uint8_t* out, const Taps& taps, int outWidth, int)
{
    for (int x = 0; x < outWidth; ++x) {
        const uint8_t* p = in + size_t(taps.first[size_t(x)]) * 4;
        const int32_t* w = &taps.weights[size_t(x) * size_t(taps.width)];
        const int n = taps.count[size_t(x)];
        int32_t acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k, p += 4)
            for (int c = 0; c < 4; ++c)
                acc[c] += int32_t(p[c]) * w[k];
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = clamp8(acc[c]);
    }
}

// Output row = weighted sum of `n` rows, one byte at a time.
void filterColumnsScalar(const uint8_t* const* rows, const int32_t* w, int n, uint8_t* out, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        int32_t acc = 0;
        for (int k = 0; k < n; ++k)
            acc += int32_t(rows[k][i]) * w[k];
        out[i] = clamp8(acc);
    }
}

#ifdef __SSE2__

// Two neighbouring samples and their two weights go through one madd: the
// 16-bit weights of `one` = 2^14 leave room for any filter lobe.
inline __m128i weightPair(int32_t a, int32_t b)
{
    return _mm_set1_epi32(int32_t((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

inline uint32_t packPixel(__m128i sum)
{
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(half)), precisionBits);
    sum = _mm_packs_epi32(sum, sum);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

// One output pixel of a row filtered horizontally.
inline void filterPixel(const uint8_t* in, uint8_t* out, const Taps& taps, int x)
{
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* p = in + size_t(taps.first[size_t(x)]) * 4;
    const int32_t* w = &taps.weights[size_t(x) * size_t(taps.width)];
    const int n = taps.count[size_t(x)];
    __m128i sum = zero;
    int k = 0;
    for (; k + 1 < n; k += 2) {
        __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4)), zero);
        two = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8)); // c0 of pixel k, c0 of pixel k+1, ...
        sum = _mm_add_epi32(sum, _mm_madd_epi16(two, weightPair(w[k], w[k + 1])));
    }
    if (k < n) {
        int32_t last;
        std::memcpy(&last, p + k * 4, 4);
        const __m128i one16 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(one16, weightPair(w[k], 0)));
    }
    const uint32_t pixel = packPixel(sum);
    std::memcpy(out + x * 4, &pixel, 4);
}

void filterRowSse2(const uint8_t* in, uint8_t* out, const Taps& taps, int outWidth, int)
{
    for (int x = 0; x < outWidth; ++x)
        filterPixel(in, out, taps, x);
}

// Output row = weighted sum of `n` rows, 16 bytes at a time, two rows per madd.
void filterColumnsSse2(const uint8_t* const* rows, const int32_t* w, int n, uint8_t* out, size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(half);
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s0 = rounding, s1 = rounding, s2 = rounding, s3 = rounding;
        int k = 0;
        for (; k + 1 < n; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
            const __m128i wk = weightPair(w[k], w[k + 1]);
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
        }
        if (k < n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i wk = weightPair(w[k], 0);
            const __m128i lo = _mm_unpacklo_epi8(a, zero);
            const __m128i hi = _mm_unpackhi_epi8(a, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), wk));
        }
        s0 = _mm_srai_epi32(s0, precisionBits);
        s1 = _mm_srai_epi32(s1, precisionBits);
        s2 = _mm_srai_epi32(s2, precisionBits);
        s3 = _mm_srai_epi32(s3, precisionBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
    }
    for (; i < bytes; ++i) {
        int32_t acc = 0;
        for (int k = 0; k < n; ++k)
            acc += int32_t(rows[k][i]) * w[k];
        out[i] = clamp8(acc);
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TAVELO_AVX2 1

// The same filters eight bytes wider, where the processor has AVX2: four
// taps (two pairs) per madd across the row, 32 bytes per step down.
__attribute__((target("avx2"))) void filterRowAvx2(const uint8_t* in, uint8_t* out, const Taps& taps,
                                                   int outWidth, int sourceWidth)
{
    // After widening p0..p3 to 16 bits: b0 g0 r0 a0 b1 g1 r1 a1 | b2 ... a3,
    // regrouped per channel: b0 b1 g0 g1 r0 r1 a0 a1 | the same for p2, p3.
    const __m256i channels = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                           10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    for (int x = 0; x < outWidth; ++x) {
        const int first = taps.first[size_t(x)];
        const int n = (taps.count[size_t(x)] + 3) / 4 * 4;
        if (first + n > sourceWidth) { // would read past the row's end
            filterPixel(in, out, taps, x);
            continue;
        }
        const uint8_t* p = in + size_t(first) * 4;
        const int32_t* w = &taps.pairs[size_t(x) * size_t(taps.width) * 2];
        __m256i sum = _mm256_setzero_si256();
        for (int k = 0; k < n; k += 4) {
            const __m256i four = _mm256_shuffle_epi8(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 4))), channels);
            const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k * 2));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(four, weights));
        }
        const uint32_t pixel =
            packPixel(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
        std::memcpy(out + x * 4, &pixel, 4);
    }
}

// A pair of weights per register for up to 64 rows; a longer filter (a
// reduction beyond about ten times) takes the SSE2 loop.
__attribute__((target("avx2"))) void filterColumnsAvx2(const uint8_t* const* rows, const int32_t* w, int n,
                                                       uint8_t* out, size_t bytes)
{
    if (n > 64)
        return filterColumnsSse2(rows, w, n, out, bytes);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(half);
    __m256i weights[32];
    for (int k = 0; k < n; k += 2)
        weights[k / 2] = _mm256_set1_epi32(int32_t((uint32_t(uint16_t(k + 1 < n ? w[k + 1] : 0)) << 16) | uint16_t(w[k])));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i s0 = rounding, s1 = rounding, s2 = rounding, s3 = rounding;
        for (int k = 0; k < n; k += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
            const __m256i b = k + 1 < n ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i))
                                        : zero;
            const __m256i wk = weights[k / 2];
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wk));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wk));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wk));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wk));
        }
        s0 = _mm256_srai_epi32(s0, precisionBits);
        s1 = _mm256_srai_epi32(s1, precisionBits);
        s2 = _mm256_srai_epi32(s2, precisionBits);
        s3 = _mm256_srai_epi32(s3, precisionBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3)));
    }
    if (i < bytes) {
        const uint8_t* rest[64];
        for (int k = 0; k < n; ++k)
            rest[k] = rows[k] + i;
        filterColumnsSse2(rest, w, n, out + i, bytes - i);
    }
}
#endif // TAVELO_AVX2

#endif // __SSE2__

using ImageResampler::Kernel;

bool runs(Kernel kernel)
{
    switch (kernel) {
    case Kernel::widest:
    case Kernel::scalar:
        return true;
    case Kernel::sse2:
#ifdef __SSE2__
        return true;
#else
        return false;
#endif
    case Kernel::avx2:
#ifdef TAVELO_AVX2
        return ProcessorFeatures::avx2();
#else
        return false;
#endif
    }
    return false;
}

// The row and the column filter of one kernel, chosen once per resample:
// each row then costs one call through a pointer, whichever kernel it is.
struct Filters {
    void (*row)(const uint8_t* in, uint8_t* out, const Taps& taps, int outWidth, int sourceWidth);
    void (*columns)(const uint8_t* const* rows, const int32_t* w, int n, uint8_t* out, size_t bytes);
};

std::atomic<Kernel> forcedKernel{Kernel::widest};

Filters filters()
{
    Kernel kernel = forcedKernel.load(std::memory_order_relaxed);
    if (kernel == Kernel::widest || !runs(kernel))
        kernel = runs(Kernel::avx2) ? Kernel::avx2 : runs(Kernel::sse2) ? Kernel::sse2 : Kernel::scalar;
    switch (kernel) {
#ifdef TAVELO_AVX2
    case Kernel::avx2:
        return {filterRowAvx2, filterColumnsAvx2};
#endif
#ifdef __SSE2__
    case Kernel::sse2:
        return {filterRowSse2, filterColumnsSse2};
#endif
    default:
        break;
    }
    return {filterRowScalar, filterColumnsScalar};
}

// Premultiplied colour never exceeds its alpha, which the filter's negative
// lobes could otherwise produce. Alpha is the last byte in memory in both
// premultiplied formats taken here.
void clampToAlpha(uint8_t* row, int width)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        const int a = qAlpha(p);
        pixels[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
    }
}

struct StripBuffers {
    std::vector<uint8_t> rows;
    std::vector<const uint8_t*> pointers;
    std::vector<uint8_t> scratch;
};

} // namespace

namespace ImageResampler {

void resample(QSize sourceSize, const RowSource& rows, const QRectF& region, QImage& out)
{
    if (out.isNull() || sourceSize.isEmpty() || !(region.width() > 0 && region.height() > 0))
        return;
    const int outWidth = out.width();
    const int outHeight = out.height();
    const Taps across(region.x(), region.width(), sourceSize.width(), outWidth);
    const Taps down(region.y(), region.height(), sourceSize.height(), outHeight);
    const bool premultiplied = out.format() == QImage::Format_ARGB32_Premultiplied
                               || out.format() == QImage::Format_RGBA8888_Premultiplied;
    const size_t rowBytes = size_t(outWidth) * 4;
    const Filters filter = filters();

    // Each strip of output rows filters the source rows it needs across into
    // a buffer of its own, then down into the output: no image-sized
    // intermediate is ever made.
    ParallelStrips::run(outHeight, [&](int top, int bottom) {
        thread_local StripBuffers buffers;
        const int firstRow = down.first[size_t(top)];
        int endRow = firstRow;
        for (int y = top; y < bottom; ++y)
            endRow = std::max(endRow, down.first[size_t(y)] + down.count[size_t(y)]);
        buffers.rows.resize(size_t(endRow - firstRow) * rowBytes);
        buffers.pointers.resize(size_t(down.width));
        buffers.scratch.resize(size_t(sourceSize.width()) * 4);
        for (int r = firstRow; r < endRow; ++r)
            filter.row(rows(r, buffers.scratch.data()), &buffers.rows[size_t(r - firstRow) * rowBytes], across,
                      outWidth, sourceSize.width());
        for (int y = top; y < bottom; ++y) {
            const int start = down.first[size_t(y)] - firstRow;
            const int n = down.count[size_t(y)];
            for (int k = 0; k < n; ++k)
                buffers.pointers[size_t(k)] = &buffers.rows[size_t(start + k) * rowBytes];
            uint8_t* line = out.scanLine(y);
            filter.columns(buffers.pointers.data(), &down.weights[size_t(y) * size_t(down.width)], n, line, rowBytes);
            if (premultiplied)
                clampToAlpha(line, outWidth);
        }
    });
}

void resample(const QImage& sourceImage, const QRectF& region, QImage& out)
{
    if (sourceImage.isNull())
        return;
    const QImage::Format format = sourceImage.format();
    const bool usable = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
                        || format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888_Premultiplied;
    const QImage source = usable ? sourceImage : ImageSize::normalized(sourceImage);
    resample(source.size(), [&](int y, uint8_t*) { return source.constScanLine(y); }, region, out);
}

struct RowStream::Data {
    Taps across;
    Taps down;
    Filters filter = filters();
    QImage& out;
    int sourceWidth;
    bool premultiplied;
    size_t rowBytes;
    int ringRows;
    int minimumRows; // a strip worth handing to another core
    // Filtered source row r at slot r % ringRows, each written before it is
    // read: megabytes left uncleared, in large pages, so that neither a
    // clearing pass nor a fault every 4 KiB comes before the first write.
    LargePages::Buffer<uint8_t> ring;
    int nextOutput = 0;

    Data(QSize sourceSize, const QRectF& region, QImage& image)
        : across(region.x(), region.width(), sourceSize.width(), image.width()),
          down(region.y(), region.height(), sourceSize.height(), image.height()), out(image),
          sourceWidth(sourceSize.width()),
          premultiplied(image.format() == QImage::Format_ARGB32_Premultiplied
                        || image.format() == QImage::Format_RGBA8888_Premultiplied),
          rowBytes(size_t(image.width()) * 4), ringRows(down.width + maxPush + 1),
          minimumRows(std::max(8, stripPixels / std::max(image.width(), 1)))
    {
        ring = LargePages::buffer<uint8_t>(ringBytes(), false);
        if (!ring)
            throw std::bad_alloc();
    }
    size_t ringBytes() const { return size_t(ringRows) * rowBytes; }
    static constexpr int maxPush = 256;

    uint8_t* slot(int row) { return ring.get() + size_t(row % ringRows) * rowBytes; }
};

RowStream::RowStream(QSize sourceSize, const QRectF& region, QImage& out) : d(new Data(sourceSize, region, out)) {}

RowStream::~RowStream()
{
    delete d;
}

qint64 RowStream::workingBytes() const
{
    return qint64(d->ringBytes()) + d->across.bytes() + d->down.bytes();
}

int RowStream::firstNeededRow() const
{
    return d->down.first.empty() ? 0 : d->down.first.front();
}

int RowStream::endNeededRow() const
{
    int end = 0;
    for (size_t y = 0; y < d->down.first.size(); ++y)
        end = std::max(end, d->down.first[y] + d->down.count[y]);
    return end;
}

void RowStream::push(const uint8_t* rows, qsizetype stride, int first, int count)
{
    // Longer runs go in pieces, so the ring never overwrites a row still needed.
    for (int done = 0; done < count; done += Data::maxPush) {
        const int n = std::min(Data::maxPush, count - done);
        const int top = first + done;
        ParallelStrips::run(
            n,
            [&](int begin, int end) {
                for (int r = begin; r < end; ++r)
                    d->filter.row(rows + (done + r) * stride, d->slot(top + r), d->across, d->out.width(),
                              d->sourceWidth);
            },
            d->minimumRows);
        const int available = top + n;
        int ready = d->nextOutput;
        while (ready < d->out.height()
               && d->down.first[size_t(ready)] + d->down.count[size_t(ready)] <= available)
            ++ready;
        const int from = d->nextOutput;
        ParallelStrips::run(
            ready - from,
            [&](int begin, int end) {
                std::vector<const uint8_t*> pointers(size_t(d->down.width));
                for (int y = from + begin; y < from + end; ++y) {
                    const int n = d->down.count[size_t(y)];
                    for (int k = 0; k < n; ++k)
                        pointers[size_t(k)] = d->slot(d->down.first[size_t(y)] + k);
                    uint8_t* line = d->out.scanLine(y);
                    d->filter.columns(pointers.data(), &d->down.weights[size_t(y) * size_t(d->down.width)], n, line,
                                  d->rowBytes);
                    if (d->premultiplied)
                        clampToAlpha(line, d->out.width());
                }
            },
            d->minimumRows);
        d->nextOutput = ready;
    }
}

QList<Kernel> supportedKernels()
{
    QList<Kernel> kernels;
    for (Kernel kernel : {Kernel::scalar, Kernel::sse2, Kernel::avx2})
        if (runs(kernel))
            kernels.append(kernel);
    return kernels;
}

void forceKernel(Kernel kernel)
{
    forcedKernel.store(kernel, std::memory_order_relaxed);
}

QImage resampled(const QImage& source, QSize size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    QImage out(size, source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    resample(source, QRectF(QPointF(0, 0), QSizeF(source.size())), out);
    return out;
}

} // namespace ImageResampler
