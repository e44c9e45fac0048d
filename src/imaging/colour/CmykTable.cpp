#include "imaging/colour/CmykTable.h"

#include "imaging/base/ParallelStrips.h"
#include "imaging/base/ProcessorFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int points = CmykTable::points;
constexpr int nodeValues = 4; // R, G, B and a fourth, unused

// Distances between neighbouring nodes along each ink, in 16-bit values:
// the first ink varies slowest, as Little CMS lays out its grids.
constexpr int32_t strideK = nodeValues; // the fourth ink
constexpr int32_t strideY = strideK * points;
constexpr int32_t strideM = strideY * points;
constexpr int32_t strideC = strideM * points;
constexpr int nodeCount = points * points * points * points;

// Pixels converted at once through buffers on the stack.
constexpr int run = 256;

// The arithmetic below is Little CMS's own, in 32-bit integers that wrap
// as its do; kept unsigned where it may wrap.

// x + (x + 0x7fff) / 0xffff: a 16-bit fraction made a 16.16 number.
inline int32_t toFixedDomain(int32_t x)
{
    const int32_t n = int32_t(uint32_t(x) + 0x7fffu);
    return int32_t(uint32_t(x) + uint32_t(n / 0xffff));
}

// Where a sample falls along an ink: the offset of the node below it, the
// step to the node above (none at full ink) and the fraction between.
struct Axis {
    int32_t low, step, rest;
};

inline Axis axisOf(quint16 v, int32_t stride)
{
    const int32_t f = toFixedDomain(int32_t(v) * (points - 1));
    return {(f >> 16) * stride, v == 0xFFFF ? 0 : stride, f & 0xFFFF};
}

// The path through a cell from its low corner to its high one, along the
// ink of the largest fraction first: the tetrahedron a sample lies in.
// Ties may go either way: both paths give the same sum.
struct Path {
    int32_t corner[4];
    int32_t rest[3];
};

inline Path pathOf(const Axis& m, const Axis& y, const Axis& k)
{
    Axis a = m, b = y, c = k;
    if (a.rest < b.rest)
        std::swap(a, b);
    if (b.rest < c.rest)
        std::swap(b, c);
    if (a.rest < b.rest)
        std::swap(a, b);
    Path p;
    p.corner[0] = m.low + y.low + k.low;
    p.corner[1] = p.corner[0] + a.step;
    p.corner[2] = p.corner[1] + b.step;
    p.corner[3] = p.corner[2] + c.step;
    p.rest[0] = a.rest, p.rest[1] = b.rest, p.rest[2] = c.rest;
    return p;
}

// One output of the cube of inks two to four at `plane`, interpolated
// over the tetrahedron and rounded to 16 bits.
inline int32_t tetrahedral(const quint16* plane, const Path& p)
{
    const int32_t v0 = plane[p.corner[0]], v1 = plane[p.corner[1]], v2 = plane[p.corner[2]], v3 = plane[p.corner[3]];
    const int32_t rest = int32_t(uint32_t(v1 - v0) * uint32_t(p.rest[0]) + uint32_t(v2 - v1) * uint32_t(p.rest[1])
                                 + uint32_t(v3 - v2) * uint32_t(p.rest[2]));
    return quint16(v0 + (int32_t(uint32_t(toFixedDomain(rest)) + 0x8000u) >> 16));
}

// Between the two cubes along the first ink.
inline quint16 between(int32_t low, int32_t high, int32_t rest)
{
    const uint32_t d = uint32_t(high - low) * uint32_t(rest) + 0x8000u;
    return quint16((d >> 16) + uint32_t(low));
}

void convertOne(const quint16* nodes, const quint16 in[4], quint16 out[3])
{
    const Axis c = axisOf(in[0], strideC);
    const Path p = pathOf(axisOf(in[1], strideM), axisOf(in[2], strideY), axisOf(in[3], strideK));
    const quint16* low = nodes + c.low;
    const quint16* high = low + c.step;
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = between(tetrahedral(low + ch, p), tetrahedral(high + ch, p), c.rest);
}

// A 16-bit result rounded to 8 bits as Little CMS rounds it.
inline uint32_t level8(uint32_t v)
{
    return (v * 65281u + 8388608u) >> 24;
}

void convertScalar(const quint16* nodes, const quint16* cmyk, quint16* rgb, int count)
{
    for (int x = 0; x < count; ++x)
        convertOne(nodes, cmyk + x * 4, rgb + x * 3);
}

void convertToPixelsScalar(const quint16* nodes, const quint16* cmyk, QRgb* pixels, int count)
{
    quint16 out[3];
    for (int x = 0; x < count; ++x) {
        convertOne(nodes, cmyk + x * 4, out);
        pixels[x] = qRgb(int(level8(out[0])), int(level8(out[1])), int(level8(out[2])));
    }
}

// Pixels of 8-bit inks, C, M, Y and K in memory order, in place.
void convert8BitScalar(const quint16* nodes, QRgb* pixels, int count, bool inverted)
{
    quint16 in[run * 4];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const auto* bytes = reinterpret_cast<const uchar*>(pixels + done);
        for (int i = 0; i < n * 4; ++i)
            in[i] = quint16((inverted ? 255 - bytes[i] : bytes[i]) * 257);
        convertToPixelsScalar(nodes, in, pixels + done, n);
    }
}

// ---- Eight pixels at a time where the processor gathers.

#if defined(__x86_64__) || defined(__i386__)

#define TAVELO_AVX2 __attribute__((target("avx2")))

struct Axes {
    __m256i low, step, rest;
};

TAVELO_AVX2 inline Axes axesOf(__m256i v, int32_t stride)
{
    // v * 16 + (v * 16 + 0x7fff) / 0xffff; the quotient, at most 16, is
    // exact by shifts in this range.
    const __m256i t = _mm256_slli_epi32(v, 4);
    const __m256i n = _mm256_add_epi32(t, _mm256_set1_epi32(0x7fff));
    const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(n, _mm256_srli_epi32(n, 16)),
                                                         _mm256_set1_epi32(1)),
                                        16);
    const __m256i f = _mm256_add_epi32(t, q);
    const __m256i full = _mm256_cmpeq_epi32(v, _mm256_set1_epi32(0xFFFF));
    return {_mm256_mullo_epi32(_mm256_srli_epi32(f, 16), _mm256_set1_epi32(stride)),
            _mm256_andnot_si256(full, _mm256_set1_epi32(stride)), _mm256_and_si256(f, _mm256_set1_epi32(0xFFFF))};
}

TAVELO_AVX2 inline void order(Axes& a, Axes& b)
{
    const __m256i swap = _mm256_cmpgt_epi32(b.rest, a.rest);
    const Axes x = a;
    a.rest = _mm256_blendv_epi8(a.rest, b.rest, swap), a.step = _mm256_blendv_epi8(a.step, b.step, swap);
    b.rest = _mm256_blendv_epi8(b.rest, x.rest, swap), b.step = _mm256_blendv_epi8(b.step, x.step, swap);
}

// trunc(n / 0xffff) of signed 32-bit lanes: of a magnitude m below 2^32 - 1,
// m / 0xffff is (m + (m >> 16) + 1) >> 16 exactly.
TAVELO_AVX2 inline __m256i dividedBy65535(__m256i n)
{
    const __m256i sign = _mm256_srai_epi32(n, 31);
    const __m256i magnitude = _mm256_sub_epi32(_mm256_xor_si256(n, sign), sign);
    const __m256i q = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(magnitude, _mm256_srli_epi32(magnitude, 16)), _mm256_set1_epi32(1)), 16);
    return _mm256_sub_epi32(_mm256_xor_si256(q, sign), sign);
}

TAVELO_AVX2 inline __m256i tetrahedral8(__m256i v0, __m256i v1, __m256i v2, __m256i v3, const __m256i rest[3])
{
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(v1, v0), rest[0]),
                         _mm256_mullo_epi32(_mm256_sub_epi32(v2, v1), rest[1])),
        _mm256_mullo_epi32(_mm256_sub_epi32(v3, v2), rest[2]));
    const __m256i fixed =
        _mm256_add_epi32(sum, dividedBy65535(_mm256_add_epi32(sum, _mm256_set1_epi32(0x7fff))));
    const __m256i rounded = _mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(0x8000)), 16);
    return _mm256_and_si256(_mm256_add_epi32(v0, rounded), _mm256_set1_epi32(0xFFFF));
}

// R, G and B of one cube (at `plane` offsets) for eight pixels, each node
// read whole in one 64-bit lane. The results come in the order of pixels
// 0, 4, 1, 5, 2, 6, 3, 7, as `rest` must be given.
TAVELO_AVX2 inline void cube8(const quint16* nodes, __m256i plane, const __m256i corner[4], const __m256i rest[3],
                             __m256i out[3])
{
    const auto* base = reinterpret_cast<const long long*>(nodes);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    __m256i r[4], g[4], b[4];
    for (int i = 0; i < 4; ++i) {
        const __m256i at = _mm256_add_epi32(plane, corner[i]);
        const __m256i first = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(at), 2);
        const __m256i second = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(at, 1), 2);
        r[i] = _mm256_and_si256(_mm256_blend_epi32(first, _mm256_slli_epi64(second, 32), 0xAA), low16);
        g[i] = _mm256_and_si256(_mm256_blend_epi32(_mm256_srli_epi64(first, 16), _mm256_slli_epi64(second, 16), 0xAA),
                                low16);
        b[i] = _mm256_and_si256(_mm256_blend_epi32(_mm256_srli_epi64(first, 32), second, 0xAA), low16);
    }
    out[0] = tetrahedral8(r[0], r[1], r[2], r[3], rest);
    out[1] = tetrahedral8(g[0], g[1], g[2], g[3], rest);
    out[2] = tetrahedral8(b[0], b[1], b[2], b[3], rest);
}

// Eight pixels' inks (lanes of 0...65535) into their R, G and B.
TAVELO_AVX2 inline void convert8(const quint16* nodes, __m256i c, __m256i m, __m256i y, __m256i k, __m256i rgb[3])
{
    const Axes first = axesOf(c, strideC);
    Axes a = axesOf(m, strideM), b = axesOf(y, strideY), d = axesOf(k, strideK);
    __m256i corner[4];
    corner[0] = _mm256_add_epi32(_mm256_add_epi32(first.low, a.low), _mm256_add_epi32(b.low, d.low));
    order(a, b);
    order(b, d);
    order(a, b);
    corner[1] = _mm256_add_epi32(corner[0], a.step);
    corner[2] = _mm256_add_epi32(corner[1], b.step);
    corner[3] = _mm256_add_epi32(corner[2], d.step);
    // Fractions in the order the cubes give their results, and back.
    const __m256i interleaved = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i natural = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i rest[3] = {_mm256_permutevar8x32_epi32(a.rest, interleaved),
                             _mm256_permutevar8x32_epi32(b.rest, interleaved),
                             _mm256_permutevar8x32_epi32(d.rest, interleaved)};
    const __m256i between = _mm256_permutevar8x32_epi32(first.rest, interleaved);
    __m256i low[3], high[3];
    cube8(nodes, _mm256_setzero_si256(), corner, rest, low);
    cube8(nodes, first.step, corner, rest, high);
    for (int ch = 0; ch < 3; ++ch) {
        const __m256i d16 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(high[ch], low[ch]), between),
                                             _mm256_set1_epi32(0x8000));
        const __m256i v = _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(d16, 16), low[ch]), _mm256_set1_epi32(0xFFFF));
        rgb[ch] = _mm256_permutevar8x32_epi32(v, natural);
    }
}

// Eight pixels' 16-bit inks, C, M, Y, K a pixel.
TAVELO_AVX2 inline void convert16(const quint16* nodes, const quint16* cmyk, __m256i rgb[3])
{
    // Two samples a 32-bit lane: C and M, then Y and K, of four pixels each.
    const __m256i pairs = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i first =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cmyk)), pairs);
    const __m256i second =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cmyk + 16)), pairs);
    const __m256i cm = _mm256_permute2x128_si256(first, second, 0x20);
    const __m256i yk = _mm256_permute2x128_si256(first, second, 0x31);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    convert8(nodes, _mm256_and_si256(cm, low16), _mm256_srli_epi32(cm, 16), _mm256_and_si256(yk, low16),
             _mm256_srli_epi32(yk, 16), rgb);
}

// One 8-bit ink of each pixel, widened to 16 bits.
TAVELO_AVX2 inline __m256i inkOf(__m256i pixels, int shift)
{
    return _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF)),
                              _mm256_set1_epi32(257));
}

TAVELO_AVX2 inline __m256i level8(__m256i v16)
{
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(v16, _mm256_set1_epi32(65281)), _mm256_set1_epi32(8388608)), 24);
}

TAVELO_AVX2 inline void storePixels(QRgb* pixels, const __m256i rgb[3])
{
    const __m256i out = _mm256_or_si256(
        _mm256_or_si256(_mm256_set1_epi32(int32_t(0xFF000000u)), _mm256_slli_epi32(level8(rgb[0]), 16)),
        _mm256_or_si256(_mm256_slli_epi32(level8(rgb[1]), 8), level8(rgb[2])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), out);
}

TAVELO_AVX2 void convertAvx2(const quint16* nodes, const quint16* cmyk, quint16* rgb, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i out[3];
        convert16(nodes, cmyk + x * 4, out);
        alignas(32) int32_t lanes[3][8];
        for (int ch = 0; ch < 3; ++ch)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[ch]), out[ch]);
        for (int i = 0; i < 8; ++i)
            for (int ch = 0; ch < 3; ++ch)
                rgb[(x + i) * 3 + ch] = quint16(lanes[ch][i]);
    }
    convertScalar(nodes, cmyk + x * 4, rgb + x * 3, count - x);
}

TAVELO_AVX2 void convertToPixelsAvx2(const quint16* nodes, const quint16* cmyk, QRgb* pixels, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i rgb[3];
        convert16(nodes, cmyk + x * 4, rgb);
        storePixels(pixels + x, rgb);
    }
    convertToPixelsScalar(nodes, cmyk + x * 4, pixels + x, count - x);
}

TAVELO_AVX2 void convert8BitAvx2(const quint16* nodes, QRgb* pixels, int count, bool inverted)
{
    int x = 0;
    const __m256i flip = inverted ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
    for (; x + 8 <= count; x += 8) {
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), flip);
        __m256i rgb[3];
        convert8(nodes, inkOf(v, 0), inkOf(v, 8), inkOf(v, 16), inkOf(v, 24), rgb);
        storePixels(pixels + x, rgb);
    }
    convert8BitScalar(nodes, pixels + x, count - x, inverted);
}

#endif

// Little CMS's node values: each ink's level i of `points`, rounded.
quint16 nodeLevel(int i)
{
    return quint16(std::floor(i * 65535.0 / (points - 1) + 0.5));
}

// No ink is paper white, which Little CMS puts on sRGB's white unless,
// read channel by channel, one is far from it before one differs at all.
bool leftAsItIs(const quint16* white)
{
    for (int ch = 0; ch < 3; ++ch) {
        if (65535 - white[ch] > 0xF000)
            return true;
        if (white[ch] != 65535)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<const CmykTable> CmykTable::sample(cmsHTRANSFORM unoptimised)
{
    if (!unoptimised)
        return nullptr;
    std::unique_ptr<CmykTable> table(new CmykTable);
    table->nodes_.assign(size_t(nodeCount) * nodeValues, 0);
    quint16* nodes = table->nodes_.data();
    // Rows of the grid (its last ink along a row), sampled on several cores.
    ParallelStrips::run(nodeCount / points, [&](int begin, int end) {
        std::vector<quint16> in(size_t(points) * 4), out(size_t(points) * 3);
        for (int row = begin; row < end; ++row) {
            for (int k = 0; k < points; ++k) {
                const int index = row * points + k;
                quint16* s = in.data() + k * 4;
                s[0] = nodeLevel(index / (points * points * points)), s[1] = nodeLevel(index / (points * points) % points);
                s[2] = nodeLevel(index / points % points), s[3] = nodeLevel(k);
            }
            cmsDoTransform(unoptimised, in.data(), out.data(), cmsUInt32Number(points));
            for (int k = 0; k < points; ++k)
                std::copy_n(out.data() + k * 3, 3, nodes + size_t(row * points + k) * nodeValues);
        }
    });
    if (!leftAsItIs(nodes))
        std::fill_n(nodes, 3, quint16(65535));
    return table;
}

void CmykTable::toSrgb16(const quint16* cmyk, quint16* rgb, int count) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (ProcessorFeatures::avx2())
        return convertAvx2(nodes_.data(), cmyk, rgb, count);
#endif
    convertScalar(nodes_.data(), cmyk, rgb, count);
}

void CmykTable::toSrgb(const quint16* cmyk, QRgb* pixels, int count) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (ProcessorFeatures::avx2())
        return convertToPixelsAvx2(nodes_.data(), cmyk, pixels, count);
#endif
    convertToPixelsScalar(nodes_.data(), cmyk, pixels, count);
}

void CmykTable::toSrgb8(QRgb* pixels, int count, bool inverted) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (ProcessorFeatures::avx2())
        return convert8BitAvx2(nodes_.data(), pixels, count, inverted);
#endif
    convert8BitScalar(nodes_.data(), pixels, count, inverted);
}
