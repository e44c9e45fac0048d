#include "imaging/colour/SrgbEncoding.h"

#include "imaging/base/ProcessorFeatures.h"

#include <cmath>
#include <vector>

namespace {

// Intervals of the curve's table over linear [0, 1], in 16-bit steps.
constexpr int intervals = 4096;

const float* curve()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(intervals + 2);
        for (int i = 0; i <= intervals; ++i) {
            const double v = double(i) / intervals;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            t[size_t(i)] = float(encoded * 65535.0);
        }
        t[intervals + 1] = t[intervals]; // read past the end when the value is 1
        return t;
    }();
    return table.data();
}

// One value. The vector form below repeats this arithmetic step by step
// (a product, then a sum: never fused), so that both give the same bits.
inline quint16 encode(float v, const float* table)
{
    const float at = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * float(intervals); // NaN as 0
    const int i = int(at);
    const float encoded = table[i] + (at - float(i)) * (table[i + 1] - table[i]);
    return quint16(encoded + 0.5f);
}

inline QRgb pixel(const float* linear, int x, int count, const float* table)
{
    using SrgbEncoding::level8;
    return qRgb(level8(encode(linear[x], table)), level8(encode(linear[count + x], table)),
                level8(encode(linear[2 * count + x], table)));
}

#if defined(__x86_64__) || defined(__i386__)

// Eight values' 16-bit samples, in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i encodeAvx2(__m256 v, const float* table)
{
    // The maximum first: it gives its second operand, 0, for NaN.
    const __m256 clipped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256 at = _mm256_mul_ps(clipped, _mm256_set1_ps(float(intervals)));
    const __m256i i = _mm256_cvttps_epi32(at);
    const __m256 low = _mm256_i32gather_ps(table, i, 4);
    const __m256 high = _mm256_i32gather_ps(table + 1, i, 4);
    const __m256 encoded =
        _mm256_add_ps(low, _mm256_mul_ps(_mm256_sub_ps(at, _mm256_cvtepi32_ps(i)), _mm256_sub_ps(high, low)));
    return _mm256_cvttps_epi32(_mm256_add_ps(encoded, _mm256_set1_ps(0.5f)));
}

__attribute__((target("avx2"))) inline __m256i level8Avx2(__m256i v)
{
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(65281)), _mm256_set1_epi32(8388608)), 24);
}

__attribute__((target("avx2"))) inline void pixelsAvx2(__m256 r, __m256 g, __m256 b, QRgb* out,
                                                       const float* table)
{
    const __m256i red = _mm256_slli_epi32(level8Avx2(encodeAvx2(r, table)), 16);
    const __m256i green = _mm256_slli_epi32(level8Avx2(encodeAvx2(g, table)), 8);
    const __m256i blue = level8Avx2(encodeAvx2(b, table));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_or_si256(_mm256_or_si256(opaque, red), _mm256_or_si256(green, blue)));
}

__attribute__((target("avx2"))) void planesToPixelsAvx2(const float* linear, QRgb* out, int last, int count,
                                                        const float* table)
{
    for (int x = 0; x < last; x += 8)
        pixelsAvx2(_mm256_loadu_ps(linear + x), _mm256_loadu_ps(linear + count + x),
                   _mm256_loadu_ps(linear + 2 * count + x), out + x, table);
}

#else

void planesToPixelsAvx2(const float*, QRgb*, int, int, const float*) {}

#endif

} // namespace

namespace SrgbEncoding {

void toSamples16(const float* linear, quint16* out, int count)
{
    const float* table = curve();
    for (int c = 0; c < 3; ++c) {
        const float* plane = linear + c * count;
        for (int x = 0; x < count; ++x)
            out[x * 3 + c] = encode(plane[x], table);
    }
}

void toPixels(const float* linear, QRgb* out, int count)
{
    const float* table = curve();
    const int wide = ProcessorFeatures::avx2() ? count / 8 * 8 : 0;
    if (wide > 0)
        planesToPixelsAvx2(linear, out, wide, count, table);
    for (int x = wide; x < count; ++x)
        out[x] = pixel(linear, x, count, table);
}

#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("avx2"))) void toPixelsAvx2(__m256 r, __m256 g, __m256 b, QRgb* out)
{
    pixelsAvx2(r, g, b, out, curve());
}

#endif

} // namespace SrgbEncoding
