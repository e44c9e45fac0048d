#include "imaging/colour/SrgbEncoding.h"

#include "imaging/base/ProcessorFeatures.h"
#include "imaging/colour/SampleLanes.h"

#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Intervals of the curve's table over linear [0, 1], in 16-bit steps.
constexpr int intervals = 4096;

// A point of the curve, and how far it rises to the next point.
struct Step {
    float value;
    float rise;
};

const Step* curve()
{
    static const std::vector<Step> table = [] {
        std::vector<float> points(intervals + 1);
        for (int i = 0; i <= intervals; ++i) {
            const double v = double(i) / intervals;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            points[size_t(i)] = float(encoded * 65535.0);
        }
        std::vector<Step> t(intervals + 1);
        for (size_t i = 0; i <= intervals; ++i)
            t[i] = {points[i], i < intervals ? points[i + 1] - points[i] : 0.0f}; // 1 alone reaches the last point
        return t;
    }();
    return table.data();
}

// One value. The vector form below repeats this arithmetic step by step
// (a product, then a sum: never fused), so that both give the same bits.
inline quint16 encode(float v, const Step* table)
{
    const float at = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * float(intervals); // NaN as 0
    const int i = int(at);
    const float encoded = table[i].value + (at - float(i)) * table[i].rise;
    return quint16(encoded + 0.5f);
}

inline QRgb pixel(const float* linear, int x, int count, const Step* table)
{
    using SrgbEncoding::level8;
    return qRgb(level8(encode(linear[x], table)), level8(encode(linear[count + x], table)),
                level8(encode(linear[2 * count + x], table)));
}

#if defined(__x86_64__) || defined(__i386__)

// Eight values' 16-bit samples, in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i encodeAvx2(__m256 v, const Step* table)
{
    // The maximum first: it gives its second operand, 0, for NaN.
    const __m256 clipped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256 at = _mm256_mul_ps(clipped, _mm256_set1_ps(float(intervals)));
    const __m256i i = _mm256_cvttps_epi32(at);
    // Each value's step read whole, then unzipped into values and rises:
    // loads, which cost less than a gather here.
    alignas(32) int index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
    const auto pair = [table, &index](int a, int b) {
        return _mm_unpacklo_epi64(_mm_loadu_si64(table + index[a]), _mm_loadu_si64(table + index[b]));
    };
    const __m256 first = _mm256_castsi256_ps(_mm256_set_m128i(pair(4, 5), pair(0, 1)));
    const __m256 second = _mm256_castsi256_ps(_mm256_set_m128i(pair(6, 7), pair(2, 3)));
    const __m256 value = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 rise = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 encoded = _mm256_add_ps(value, _mm256_mul_ps(_mm256_sub_ps(at, _mm256_cvtepi32_ps(i)), rise));
    return _mm256_cvttps_epi32(_mm256_add_ps(encoded, _mm256_set1_ps(0.5f)));
}

// Planes of linear sRGB into opaque pixels, up to `last`, a multiple of 8.
__attribute__((target("avx2"))) void planesToPixelsAvx2(const float* linear, QRgb* out, int last, int count,
                                                        const Step* table)
{
    for (int x = 0; x < last; x += 8) {
        const __m256i pixels = SampleLanes::pixels(encodeAvx2(_mm256_loadu_ps(linear + x), table),
                                                   encodeAvx2(_mm256_loadu_ps(linear + count + x), table),
                                                   encodeAvx2(_mm256_loadu_ps(linear + 2 * count + x), table));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
}

#else

void planesToPixelsAvx2(const float*, QRgb*, int, int, const Step*) {}

#endif

} // namespace

namespace SrgbEncoding {

void toSamples16(const float* linear, quint16* out, int count)
{
    const Step* table = curve();
    for (int c = 0; c < 3; ++c) {
        const float* plane = linear + c * count;
        for (int x = 0; x < count; ++x)
            out[x * 3 + c] = encode(plane[x], table);
    }
}

void toPixels(const float* linear, QRgb* out, int count)
{
    const Step* table = curve();
    const int wide = ProcessorFeatures::avx2() ? count / 8 * 8 : 0;
    if (wide > 0)
        planesToPixelsAvx2(linear, out, wide, count, table);
    for (int x = wide; x < count; ++x)
        out[x] = pixel(linear, x, count, table);
}

} // namespace SrgbEncoding
