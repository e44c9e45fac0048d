#include "imaging/colour/SampledConversion.h"

#include "imaging/base/ParallelStrips.h"
#include "imaging/base/ProcessorFeatures.h"
#include "imaging/colour/SrgbEncoding.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int points = SampledConversion::points;
constexpr int strideB = 3, strideG = strideB * points, strideR = strideG * points;

// Pixels converted at once through buffers on the stack.
constexpr int run = 256;

// `count` values from `convert(first, n)` a run of `block` at a time, on
// several cores.
template <typename Convert>
void inBlocks(int count, int block, const Convert& convert)
{
    ParallelStrips::run((count + block - 1) / block, [&](int begin, int end) {
        for (int b = begin; b < end; ++b)
            convert(b * block, std::min(block, count - b * block));
    });
}

// Where a sample falls along a channel of the grid.
struct Axis {
    int low;
    float rest;
};

inline Axis axisOf(quint16 v)
{
    const float at = float(v) * (float(points - 1) / 65535.0f);
    const int low = std::min(int(at), points - 2);
    return {low, at - float(low)};
}

// Samples to check a grid with: every mix of levels from black to full with
// steps near both ends, where a wide gamut is clipped and sRGB's curve is
// steepest, then scattered ones.
std::vector<quint16> checkSamples()
{
    static const quint16 levels[] = {0, 90, 700, 3000, 9000, 20000, 33000, 47000, 58000, 63000, 65200, 65535};
    std::vector<quint16> out;
    for (const quint16 r : levels)
        for (const quint16 g : levels)
            for (const quint16 b : levels)
                out.insert(out.end(), {r, g, b});
    quint32 seed = 12345;
    for (int i = 0; i < 3 * 8192; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(quint16(seed >> 16));
    }
    return out;
}

} // namespace

std::unique_ptr<const SampledConversion> SampledConversion::grey(cmsHTRANSFORM unoptimised)
{
    if (!unoptimised)
        return nullptr;
    std::unique_ptr<SampledConversion> conversion(new SampledConversion);
    conversion->grey_ = true;
    conversion->levels_.resize(size_t(65536) * 3);
    quint16* levels = conversion->levels_.data();
    inBlocks(65536, 1024, [&](int first, int n) {
        std::vector<quint16> in(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            in[size_t(i)] = quint16(first + i);
        cmsDoTransform(unoptimised, in.data(), levels + size_t(first) * 3, cmsUInt32Number(n));
    });
    conversion->pixels_.resize(65536);
    for (size_t v = 0; v < 65536; ++v) {
        const quint16* p = levels + v * 3;
        using SrgbEncoding::level8;
        conversion->pixels_[v] = qRgb(level8(p[0]), level8(p[1]), level8(p[2]));
    }
    return conversion;
}

std::unique_ptr<const SampledConversion> SampledConversion::rgb(cmsHTRANSFORM toLinear, cmsHTRANSFORM unoptimised)
{
    if (!toLinear || !unoptimised)
        return nullptr;
    std::unique_ptr<SampledConversion> conversion(new SampledConversion);
    constexpr int count = points * points * points;
    conversion->grid_.resize(size_t(count) * 3);
    float* grid = conversion->grid_.data();
    // Rows along blue, each point at the level Little CMS's own grids use.
    inBlocks(count, points, [&](int first, int n) {
        std::vector<quint16> in(size_t(n) * 3);
        const auto level = [](int i) { return quint16(std::floor(i * 65535.0 / (points - 1) + 0.5)); };
        for (int i = 0; i < n; ++i) {
            const int at = first + i;
            in[size_t(i) * 3] = level(at / (points * points));
            in[size_t(i) * 3 + 1] = level(at / points % points);
            in[size_t(i) * 3 + 2] = level(at % points);
        }
        cmsDoTransform(toLinear, in.data(), grid + size_t(first) * 3, cmsUInt32Number(n));
    });
    for (float& v : conversion->grid_) {
        if (!std::isfinite(v))
            v = 0;
    }
    const std::vector<quint16> samples = checkSamples();
    const int pixels = int(samples.size() / 3);
    std::vector<quint16> ours(samples.size()), theirs(samples.size());
    conversion->toSrgb16(samples.data(), ours.data(), pixels);
    cmsDoTransform(unoptimised, samples.data(), theirs.data(), cmsUInt32Number(pixels));
    for (size_t i = 0; i < ours.size(); ++i) {
        if (std::abs(SrgbEncoding::level8(ours[i]) - SrgbEncoding::level8(theirs[i])) > 1)
            return nullptr;
    }
    return conversion;
}

void SampledConversion::toSrgb16(const quint16* in, quint16* out, int count) const
{
    if (!grey_)
        return rgbToSrgb16(in, out, count);
    const quint16* levels = levels_.data();
    for (int x = 0; x < count; ++x) {
        // Three stores: a copy of three samples is a call of memcpy.
        const quint16* level = levels + size_t(in[x]) * 3;
        quint16* o = out + qsizetype(x) * 3;
        o[0] = level[0];
        o[1] = level[1];
        o[2] = level[2];
    }
}

void SampledConversion::toSrgb(const quint16* in, QRgb* out, int count) const
{
    if (!grey_)
        return rgbToSrgb(in, out, count);
    const QRgb* pixels = pixels_.data();
    for (int x = 0; x < count; ++x)
        out[x] = pixels[in[x]];
}

namespace {

// Pixel `x` of `samples` into `linear`, planes of `n` values, in the
// tetrahedron of its grid cell that its fractions pick (the path from the
// cell's low corner along the channel of the largest fraction first).
inline void interpolate(const float* grid, const quint16* samples, int x, float* linear, int n)
{
    const Axis r = axisOf(samples[x * 3]), g = axisOf(samples[x * 3 + 1]), b = axisOf(samples[x * 3 + 2]);
    std::array<std::pair<float, int>, 3> steps{{{r.rest, strideR}, {g.rest, strideG}, {b.rest, strideB}}};
    if (steps[0].first < steps[1].first)
        std::swap(steps[0], steps[1]);
    if (steps[1].first < steps[2].first)
        std::swap(steps[1], steps[2]);
    if (steps[0].first < steps[1].first)
        std::swap(steps[0], steps[1]);
    const float* p0 = grid + r.low * strideR + g.low * strideG + b.low * strideB;
    const float* p1 = p0 + steps[0].second;
    const float* p2 = p1 + steps[1].second;
    const float* p3 = p2 + steps[2].second;
    for (int c = 0; c < 3; ++c)
        linear[c * n + x] = p0[c] + (p1[c] - p0[c]) * steps[0].first + (p2[c] - p1[c]) * steps[1].first
                            + (p3[c] - p2[c]) * steps[2].first;
}

#if defined(__x86_64__) || defined(__i386__)

struct Axes {
    __m256i low;
    __m256 rest;
};

__attribute__((target("avx2"))) inline Axes axesOf(__m256i v)
{
    const __m256 at = _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(float(points - 1) / 65535.0f));
    const __m256i low = _mm256_min_epi32(_mm256_cvttps_epi32(at), _mm256_set1_epi32(points - 2));
    return {low, _mm256_sub_ps(at, _mm256_cvtepi32_ps(low))};
}

__attribute__((target("avx2"))) inline void order(__m256& restA, __m256i& stepA, __m256& restB, __m256i& stepB)
{
    const __m256 swap = _mm256_cmp_ps(restA, restB, _CMP_LT_OQ);
    const __m256 a = restA;
    const __m256i s = stepA;
    restA = _mm256_blendv_ps(restA, restB, swap);
    restB = _mm256_blendv_ps(restB, a, swap);
    stepA = _mm256_blendv_epi8(stepA, stepB, _mm256_castps_si256(swap));
    stepB = _mm256_blendv_epi8(stepB, s, _mm256_castps_si256(swap));
}

// The same for the eight pixels from `x` at once, in the same arithmetic:
// three 16-bit samples are read as two 32-bit lanes, which reach into the
// next pixel, so that pixel must be there.
__attribute__((target("avx2"))) inline void interpolate8(const float* grid, const int* words, int x, __m256 linear[3])
{
    const __m256i pixel = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i at = _mm256_add_epi32(pixel, _mm256_set1_epi32(x * 3));
    const __m256i first = _mm256_i32gather_epi32(words, at, 2); // R and G
    const __m256i second = _mm256_i32gather_epi32(words, _mm256_add_epi32(at, _mm256_set1_epi32(2)), 2);
    const Axes r = axesOf(_mm256_and_si256(first, low16)), g = axesOf(_mm256_srli_epi32(first, 16)),
               b = axesOf(_mm256_and_si256(second, low16));
    __m256 rest[3] = {r.rest, g.rest, b.rest};
    __m256i step[3] = {_mm256_set1_epi32(strideR), _mm256_set1_epi32(strideG), _mm256_set1_epi32(strideB)};
    order(rest[0], step[0], rest[1], step[1]);
    order(rest[1], step[1], rest[2], step[2]);
    order(rest[0], step[0], rest[1], step[1]);
    __m256i corner[4];
    corner[0] = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r.low, _mm256_set1_epi32(strideR)),
                                                  _mm256_mullo_epi32(g.low, _mm256_set1_epi32(strideG))),
                                 _mm256_mullo_epi32(b.low, _mm256_set1_epi32(strideB)));
    for (int i = 1; i < 4; ++i)
        corner[i] = _mm256_add_epi32(corner[i - 1], step[i - 1]);
    for (int c = 0; c < 3; ++c) {
        __m256 v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = _mm256_i32gather_ps(grid + c, corner[i], 4);
        __m256 sum = _mm256_add_ps(v[0], _mm256_mul_ps(_mm256_sub_ps(v[1], v[0]), rest[0]));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_sub_ps(v[2], v[1]), rest[1]));
        linear[c] = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_sub_ps(v[3], v[2]), rest[2]));
    }
}

// Pixels up to `last`, a multiple of 8 below the pixels there are, into
// `linear`, planes of `n` values.
__attribute__((target("avx2"))) void interpolateAvx2(const float* grid, const quint16* samples, int last,
                                                     float* linear, int n)
{
    const int* words = reinterpret_cast<const int*>(samples);
    for (int x = 0; x < last; x += 8) {
        __m256 v[3];
        interpolate8(grid, words, x, v);
        for (int c = 0; c < 3; ++c)
            _mm256_storeu_ps(linear + c * n + x, v[c]);
    }
}

// The same into opaque pixels, encoded while the values are in registers.
__attribute__((target("avx2"))) void interpolatePixelsAvx2(const float* grid, const quint16* samples, int last,
                                                           QRgb* out)
{
    const int* words = reinterpret_cast<const int*>(samples);
    for (int x = 0; x < last; x += 8) {
        __m256 v[3];
        interpolate8(grid, words, x, v);
        SrgbEncoding::toPixelsAvx2(v[0], v[1], v[2], out + x);
    }
}

#else

void interpolateAvx2(const float*, const quint16*, int, float*, int) {}
void interpolatePixelsAvx2(const float*, const quint16*, int, QRgb*) {}

#endif

} // namespace

void SampledConversion::rgbToSrgb16(const quint16* in, quint16* out, int count) const
{
    const float* grid = grid_.data();
    float linear[run * 3];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const quint16* samples = in + qsizetype(done) * 3;
        const int wide = ProcessorFeatures::avx2() ? (n - 1) / 8 * 8 : 0;
        if (wide > 0)
            interpolateAvx2(grid, samples, wide, linear, n);
        for (int x = wide; x < n; ++x)
            interpolate(grid, samples, x, linear, n);
        SrgbEncoding::toSamples16(linear, out + qsizetype(done) * 3, n);
    }
}

void SampledConversion::rgbToSrgb(const quint16* in, QRgb* out, int count) const
{
    const float* grid = grid_.data();
    const int wide = ProcessorFeatures::avx2() ? (count - 1) / 8 * 8 : 0;
    if (wide > 0)
        interpolatePixelsAvx2(grid, in, wide, out);
    // The rest (all of it without AVX2) a pixel at a time.
    float linear[run * 3];
    for (int done = wide; done < count; done += run) {
        const int n = std::min(run, count - done);
        const quint16* samples = in + qsizetype(done) * 3;
        for (int x = 0; x < n; ++x)
            interpolate(grid, samples, x, linear, n);
        SrgbEncoding::toPixels(linear, out + done, n);
    }
}
