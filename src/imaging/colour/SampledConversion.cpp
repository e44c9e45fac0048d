#include "imaging/colour/SampledConversion.h"

#include "imaging/base/ParallelStrips.h"
#include "imaging/base/ProcessorFeatures.h"
#include "imaging/colour/SampleLanes.h"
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
    conversion->grid_.resize(size_t(count) * 3 + 1); // one more, read with the last point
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

// The R, G and B of the grid points at `offsets` (in floats), one for each
// of eight pixels, as three vectors: each point read whole (with the next
// point's R, which the grid's padding keeps within it), then transposed.
__attribute__((target("avx2"))) inline void pointsAt(const float* grid, __m256i offsets, __m256 rgb[3])
{
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    const __m256 p04 = _mm256_loadu2_m128(grid + at[4], grid + at[0]);
    const __m256 p15 = _mm256_loadu2_m128(grid + at[5], grid + at[1]);
    const __m256 p26 = _mm256_loadu2_m128(grid + at[6], grid + at[2]);
    const __m256 p37 = _mm256_loadu2_m128(grid + at[7], grid + at[3]);
    const __m256 rg01 = _mm256_unpacklo_ps(p04, p15), b01 = _mm256_unpackhi_ps(p04, p15);
    const __m256 rg23 = _mm256_unpacklo_ps(p26, p37), b23 = _mm256_unpackhi_ps(p26, p37);
    rgb[0] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(1, 0, 1, 0));
    rgb[1] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(3, 2, 3, 2));
    rgb[2] = _mm256_shuffle_ps(b01, b23, _MM_SHUFFLE(1, 0, 1, 0));
}

// The same for the eight pixels from `x` at once, in the same arithmetic.
__attribute__((target("avx2"))) inline void interpolate8(const float* grid, const quint16* in, int x,
                                                          __m256 linear[3])
{
    const SampleLanes::Rgb samples = SampleLanes::rgb(in + qsizetype(x) * 3);
    const Axes r = axesOf(samples.r), g = axesOf(samples.g), b = axesOf(samples.b);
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
    __m256 v[4][3];
    for (int i = 0; i < 4; ++i)
        pointsAt(grid, corner[i], v[i]);
    for (int c = 0; c < 3; ++c) {
        __m256 sum = _mm256_add_ps(v[0][c], _mm256_mul_ps(_mm256_sub_ps(v[1][c], v[0][c]), rest[0]));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_sub_ps(v[2][c], v[1][c]), rest[1]));
        linear[c] = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_sub_ps(v[3][c], v[2][c]), rest[2]));
    }
}

// Pixels up to `last`, a multiple of 8, into `linear`, planes of `n` values.
__attribute__((target("avx2"))) void interpolateAvx2(const float* grid, const quint16* samples, int last,
                                                     float* linear, int n)
{
    for (int x = 0; x < last; x += 8) {
        __m256 v[3];
        interpolate8(grid, samples, x, v);
        for (int c = 0; c < 3; ++c)
            _mm256_storeu_ps(linear + c * n + x, v[c]);
    }
}

#else

void interpolateAvx2(const float*, const quint16*, int, float*, int) {}

#endif

// Pixels of `in` made linear sRGB a run at a time in a buffer on the
// stack, each run handed to `encode(linear, done, n)`.
template <typename Encode>
void inRuns(const float* grid, const quint16* in, int count, const Encode& encode)
{
    float linear[run * 3];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const quint16* samples = in + qsizetype(done) * 3;
        const int wide = ProcessorFeatures::avx2() ? n / 8 * 8 : 0;
        if (wide > 0)
            interpolateAvx2(grid, samples, wide, linear, n);
        for (int x = wide; x < n; ++x)
            interpolate(grid, samples, x, linear, n);
        encode(linear, done, n);
    }
}

} // namespace

// Interpolated, then encoded, a run at a time within the first-level
// cache: measured faster than encoding each eight pixels' values straight
// from registers, as the encoding's own loop keeps its table at hand.
void SampledConversion::rgbToSrgb16(const quint16* in, quint16* out, int count) const
{
    inRuns(grid_.data(), in, count, [out](const float* linear, int done, int n) {
        SrgbEncoding::toSamples16(linear, out + qsizetype(done) * 3, n);
    });
}

void SampledConversion::rgbToSrgb(const quint16* in, QRgb* out, int count) const
{
    inRuns(grid_.data(), in, count,
           [out](const float* linear, int done, int n) { SrgbEncoding::toPixels(linear, out + done, n); });
}
