#include "imaging/colour/CmykTable.h"

#include "imaging/base/ProcessorFeatures.h"
#include "imaging/colour/SampleLanes.h"
#include "imaging/colour/SrgbEncoding.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int points = CmykGrid::points;
constexpr int32_t nextC = CmykGrid::nextC;
constexpr int32_t strideK = CmykGrid::strideK;
constexpr int32_t strideY = CmykGrid::strideY;
constexpr int32_t strideM = CmykGrid::strideM;
constexpr int32_t strideC = CmykGrid::strideC;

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

void convertOne(const CmykGrid& grid, const quint16 in[4], quint16 out[3])
{
    const Axis c = axisOf(in[0], strideC);
    const Path p = pathOf(axisOf(in[1], strideM), axisOf(in[2], strideY), axisOf(in[3], strideK));
    const int32_t at = c.low + p.corner[0];
    grid.needs(&at, 1);
    const quint16* low = grid.entries() + c.low;
    const quint16* high = low + nextC;
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = between(tetrahedral(low + ch, p), tetrahedral(high + ch, p), c.rest);
}

void convertScalar(const CmykGrid& grid, const quint16* cmyk, quint16* rgb, int count)
{
    for (int x = 0; x < count; ++x)
        convertOne(grid, cmyk + x * 4, rgb + x * 3);
}

void convertToPixelsScalar(const CmykGrid& grid, const quint16* cmyk, QRgb* pixels, int count)
{
    quint16 out[3];
    for (int x = 0; x < count; ++x) {
        convertOne(grid, cmyk + x * 4, out);
        using SrgbEncoding::level8;
        pixels[x] = qRgb(level8(out[0]), level8(out[1]), level8(out[2]));
    }
}

// Pixels of 8-bit inks, C, M, Y and K in memory order, in place.
void convert8BitScalar(const CmykGrid& grid, QRgb* pixels, int count, bool inverted)
{
    quint16 in[run * 4];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const auto* bytes = reinterpret_cast<const uchar*>(pixels + done);
        for (int i = 0; i < n * 4; ++i)
            in[i] = quint16((inverted ? 255 - bytes[i] : bytes[i]) * 257);
        convertToPixelsScalar(grid, in, pixels + done, n);
    }
}

// ---- Eight pixels at a time where the processor has AVX2.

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

// The tetrahedron's sum of steps times fractions, (v1 - v0) r0 + (v2 - v1) r1
// + (v3 - v2) r2, is the same 32-bit number as v0 w0 + ... + v3 w3 with
// w0 = -r0, w1 = r0 - r1, w2 = r1 - r2, w3 = r2, taken a corner at a time.
// The first corner's value plus that sum rounded to 16 bits:
TAVELO_AVX2 inline __m256i tetrahedral8(__m256i v0, __m256i sum)
{
    const __m256i fixed =
        _mm256_add_epi32(sum, dividedBy65535(_mm256_add_epi32(sum, _mm256_set1_epi32(0x7fff))));
    const __m256i rounded = _mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(0x8000)), 16);
    return _mm256_and_si256(_mm256_add_epi32(v0, rounded), _mm256_set1_epi32(0xFFFF));
}

// One corner of both cubes for eight pixels, each pixel's entry read in one
// 128-bit load: R, G and B of the cube below and of the cube above along
// the first ink, in 32-bit lanes. The low corner's entries also say
// whether every pixel's cell is sampled (`ready`, when asked).
TAVELO_AVX2 inline void corner8(const quint16* nodes, const int32_t offsets[8], __m256i low[3], __m256i high[3],
                                bool* ready = nullptr)
{
    // Pixels j and j + 4 in the two halves; then each half's four entries
    // turned so that each 32-bit word of an entry has a register of its own.
    __m256i e[4];
    for (int j = 0; j < 4; ++j)
        e[j] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + offsets[j]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + offsets[j + 4])), 1);
    const __m256i t01 = _mm256_unpacklo_epi32(e[0], e[1]), t23 = _mm256_unpacklo_epi32(e[2], e[3]);
    const __m256i u01 = _mm256_unpackhi_epi32(e[0], e[1]), u23 = _mm256_unpackhi_epi32(e[2], e[3]);
    const __m256i redGreen = _mm256_unpacklo_epi64(t01, t23), blueMark = _mm256_unpackhi_epi64(t01, t23);
    const __m256i redGreenAbove = _mm256_unpacklo_epi64(u01, u23), blueAbove = _mm256_unpackhi_epi64(u01, u23);
    // Lanes in the order of pixels 0, 1, 2, 3, 4, 5, 6, 7.
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    low[0] = _mm256_and_si256(redGreen, low16), low[1] = _mm256_srli_epi32(redGreen, 16);
    low[2] = _mm256_and_si256(blueMark, low16);
    high[0] = _mm256_and_si256(redGreenAbove, low16), high[1] = _mm256_srli_epi32(redGreenAbove, 16);
    high[2] = _mm256_and_si256(blueAbove, low16);
    if (ready) {
        const __m256i marks = _mm256_srli_epi32(blueMark, 16);
        *ready = _mm256_movemask_epi8(_mm256_cmpeq_epi32(marks, _mm256_set1_epi32(CmykGrid::readyMark))) == -1;
    }
}

// Eight pixels' inks (lanes of 0...65535) into their R, G and B.
TAVELO_AVX2 inline void convert8(const CmykGrid& grid, __m256i c, __m256i m, __m256i y, __m256i k, __m256i rgb[3])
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
    // Each pixel's offsets read back from memory: loads cost less than the
    // compiler's choice of as many extractions.
    alignas(32) int32_t offsets[4][8];
    for (int i = 0; i < 4; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[i]), corner[i]);
    asm("" : : "r"(offsets) : "memory");
    const __m256i weights[4] = {_mm256_sub_epi32(_mm256_setzero_si256(), a.rest), _mm256_sub_epi32(a.rest, b.rest),
                                _mm256_sub_epi32(b.rest, d.rest), d.rest};
    __m256i v0[2][3], sum[2][3];
    bool ready = false;
    corner8(grid.entries(), offsets[0], v0[0], v0[1], &ready);
    while (!ready) {
        grid.sample(offsets[0], 8);
        corner8(grid.entries(), offsets[0], v0[0], v0[1], &ready);
    }
    // The other corners' entries read only after the marks were seen: the
    // processor keeps reads in order, and this keeps the compiler from
    // moving them ahead. Where a mark was seen, the nodes it marks were
    // written before it.
    asm volatile("" : : : "memory");
    for (int cube = 0; cube < 2; ++cube)
        for (int ch = 0; ch < 3; ++ch)
            sum[cube][ch] = _mm256_mullo_epi32(v0[cube][ch], weights[0]);
    for (int i = 1; i < 4; ++i) {
        __m256i v[2][3];
        corner8(grid.entries(), offsets[i], v[0], v[1]);
        for (int cube = 0; cube < 2; ++cube)
            for (int ch = 0; ch < 3; ++ch)
                sum[cube][ch] = _mm256_add_epi32(sum[cube][ch], _mm256_mullo_epi32(v[cube][ch], weights[i]));
    }
    for (int ch = 0; ch < 3; ++ch) {
        const __m256i low = tetrahedral8(v0[0][ch], sum[0][ch]), high = tetrahedral8(v0[1][ch], sum[1][ch]);
        const __m256i d16 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(high, low), first.rest),
                                             _mm256_set1_epi32(0x8000));
        rgb[ch] = _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(d16, 16), low), _mm256_set1_epi32(0xFFFF));
    }
}

// Eight pixels' 16-bit inks, C, M, Y, K a pixel.
TAVELO_AVX2 inline void convert16(const CmykGrid& grid, const quint16* cmyk, __m256i rgb[3])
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
    convert8(grid, _mm256_and_si256(cm, low16), _mm256_srli_epi32(cm, 16), _mm256_and_si256(yk, low16),
             _mm256_srli_epi32(yk, 16), rgb);
}

// One 8-bit ink of each pixel, widened to 16 bits.
TAVELO_AVX2 inline __m256i inkOf(__m256i pixels, int shift)
{
    return _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF)),
                              _mm256_set1_epi32(257));
}

TAVELO_AVX2 inline void storePixels(QRgb* pixels, const __m256i rgb[3])
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), SampleLanes::pixels(rgb[0], rgb[1], rgb[2]));
}

TAVELO_AVX2 void convertAvx2(const CmykGrid& grid, const quint16* cmyk, quint16* rgb, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i out[3];
        convert16(grid, cmyk + x * 4, out);
        alignas(32) int32_t lanes[3][8];
        for (int ch = 0; ch < 3; ++ch)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[ch]), out[ch]);
        for (int i = 0; i < 8; ++i)
            for (int ch = 0; ch < 3; ++ch)
                rgb[(x + i) * 3 + ch] = quint16(lanes[ch][i]);
    }
    convertScalar(grid, cmyk + x * 4, rgb + x * 3, count - x);
}

TAVELO_AVX2 void convertToPixelsAvx2(const CmykGrid& grid, const quint16* cmyk, QRgb* pixels, int count)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i rgb[3];
        convert16(grid, cmyk + x * 4, rgb);
        storePixels(pixels + x, rgb);
    }
    convertToPixelsScalar(grid, cmyk + x * 4, pixels + x, count - x);
}

TAVELO_AVX2 void convert8BitAvx2(const CmykGrid& grid, QRgb* pixels, int count, bool inverted)
{
    int x = 0;
    const __m256i flip = inverted ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
    for (; x + 8 <= count; x += 8) {
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), flip);
        __m256i rgb[3];
        convert8(grid, inkOf(v, 0), inkOf(v, 8), inkOf(v, 16), inkOf(v, 24), rgb);
        storePixels(pixels + x, rgb);
    }
    convert8BitScalar(grid, pixels + x, count - x, inverted);
}

// ---- Sixteen pixels at a time where the processor has AVX-512 BW: the
// same arithmetic, twice the lanes, and the last pixels of a run in the
// same loop under masks.

#define TAVELO_AVX512 __attribute__((target("avx512f,avx512bw")))

// GCC 12's AVX-512 shifts and maskless forms start from a register it
// deliberately leaves undefined, and then warns of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct Axes16 {
    __m512i low, step, rest;
};

TAVELO_AVX512 inline Axes16 axes16(__m512i v, int32_t stride)
{
    const __m512i t = _mm512_slli_epi32(v, 4);
    const __m512i n = _mm512_add_epi32(t, _mm512_set1_epi32(0x7fff));
    const __m512i q = _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(n, _mm512_srli_epi32(n, 16)),
                                                         _mm512_set1_epi32(1)),
                                        16);
    const __m512i f = _mm512_add_epi32(t, q);
    const __mmask16 full = _mm512_cmpeq_epi32_mask(v, _mm512_set1_epi32(0xFFFF));
    return {_mm512_mullo_epi32(_mm512_srli_epi32(f, 16), _mm512_set1_epi32(stride)),
            _mm512_maskz_mov_epi32(__mmask16(~full), _mm512_set1_epi32(stride)),
            _mm512_and_si512(f, _mm512_set1_epi32(0xFFFF))};
}

TAVELO_AVX512 inline void order16(Axes16& a, Axes16& b)
{
    const __mmask16 swap = _mm512_cmpgt_epi32_mask(b.rest, a.rest);
    const Axes16 x = a;
    a.rest = _mm512_mask_blend_epi32(swap, a.rest, b.rest), a.step = _mm512_mask_blend_epi32(swap, a.step, b.step);
    b.rest = _mm512_mask_blend_epi32(swap, b.rest, x.rest), b.step = _mm512_mask_blend_epi32(swap, b.step, x.step);
}

// As the AVX2 form; the magnitude of -2^31 is 2^31 read unsigned.
TAVELO_AVX512 inline __m512i dividedBy65535(__m512i n)
{
    const __m512i magnitude = _mm512_abs_epi32(n);
    const __m512i q = _mm512_srli_epi32(
        _mm512_add_epi32(_mm512_add_epi32(magnitude, _mm512_srli_epi32(magnitude, 16)), _mm512_set1_epi32(1)), 16);
    return _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(n, _mm512_setzero_si512()), _mm512_setzero_si512(), q);
}

// The first corner's value plus the sum rounded to 16 bits.
TAVELO_AVX512 inline __m512i tetrahedral16(__m512i v0, __m512i sum)
{
    const __m512i fixed =
        _mm512_add_epi32(sum, dividedBy65535(_mm512_add_epi32(sum, _mm512_set1_epi32(0x7fff))));
    const __m512i rounded = _mm512_srai_epi32(_mm512_add_epi32(fixed, _mm512_set1_epi32(0x8000)), 16);
    return _mm512_and_si512(_mm512_add_epi32(v0, rounded), _mm512_set1_epi32(0xFFFF));
}

// Word `which` of every 4 words of `first` then `second` (16 groups in
// all) into 32-bit lanes: one ink of 16 pixels, one channel of 16 nodes.
TAVELO_AVX512 inline __m512i wordOfFour(__m512i first, __m512i second, int which)
{
    const __m512i at = _mm512_add_epi32(_mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60),
                                        _mm512_set1_epi32(which));
    return _mm512_maskz_permutex2var_epi16(__mmask32(0x55555555u), first, at, second);
}

// Words of 16-bit lanes picked by `pick` (a word's place from the first
// source, or 32 past it from the second).
template <typename Pick>
constexpr std::array<quint16, 32> wordsPicked(Pick pick)
{
    std::array<quint16, 32> words{};
    for (int w = 0; w < 32; ++w)
        words[size_t(w)] = quint16(pick(w));
    return words;
}

alignas(64) constexpr auto redGreenByValue = wordsPicked([](int w) {
    constexpr int redGreen[4] = {0, 1, nextC, nextC + 1};
    return 8 * (w % 8) + redGreen[w / 8];
});
alignas(64) constexpr auto blueByValue = wordsPicked([](int w) { return 8 * (w % 8) + 2 + (w / 8 % 2) * nextC; });

// One corner of both cubes for sixteen pixels, each pixel's two nodes read
// in one 128-bit load: R, G and B of the cube below and of the cube above
// along the first ink, in 32-bit lanes.
TAVELO_AVX512 inline void corner16(const quint16* nodes, const int32_t offsets[16], __m512i low[3], __m512i high[3],
                                   bool* ready = nullptr)
{
    __m512i quarter[4]; // four pixels' entries each
    for (int q = 0; q < 4; ++q) {
        const auto entry = [&](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(nodes + offsets[4 * q + i]));
        };
        __m512i v = _mm512_castsi128_si512(entry(0));
        v = _mm512_inserti32x4(v, entry(1), 1);
        v = _mm512_inserti32x4(v, entry(2), 2);
        quarter[q] = _mm512_inserti32x4(v, entry(3), 3);
    }
    // The first corner is each pixel's cell's low corner, whose entry says
    // whether the cell is sampled.
    if (ready) {
        const __m512i all = _mm512_and_si512(_mm512_and_si512(quarter[0], quarter[1]),
                                             _mm512_and_si512(quarter[2], quarter[3]));
        const __mmask32 marks = __mmask32(0x01010101u) << CmykGrid::readyAt;
        const __m512i mark = _mm512_maskz_set1_epi16(marks, short(CmykGrid::readyMark));
        *ready = _mm512_mask_cmpeq_epi16_mask(marks, _mm512_and_si512(all, mark), mark) == marks;
    }
    // Eight pixels' words grouped by value, eight of a value in a row: R,
    // G, then R and G a step along the first ink; B and B a step along.
    const __m512i rg = _mm512_load_si512(redGreenByValue.data()), bb = _mm512_load_si512(blueByValue.data());
    const __m512i firstRg = _mm512_permutex2var_epi16(quarter[0], rg, quarter[1]);
    const __m512i firstB = _mm512_permutex2var_epi16(quarter[0], bb, quarter[1]);
    const __m512i lastRg = _mm512_permutex2var_epi16(quarter[2], rg, quarter[3]);
    const __m512i lastB = _mm512_permutex2var_epi16(quarter[2], bb, quarter[3]);
    // A value's row of the first eight pixels and the last eight into the
    // low halves of sixteen 32-bit lanes.
    const __m512i row = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39);
    const auto lanes = [row](__m512i first, __m512i second, int value) TAVELO_AVX512 {
        return _mm512_maskz_permutex2var_epi16(__mmask32(0x55555555u), first,
                                               _mm512_add_epi32(row, _mm512_set1_epi32(8 * value)), second);
    };
    low[0] = lanes(firstRg, lastRg, 0), low[1] = lanes(firstRg, lastRg, 1), low[2] = lanes(firstB, lastB, 0);
    high[0] = lanes(firstRg, lastRg, 2), high[1] = lanes(firstRg, lastRg, 3), high[2] = lanes(firstB, lastB, 1);
}

// Sixteen pixels' inks (lanes of 0...65535) into their R, G and B.
TAVELO_AVX512 inline void convert16Lanes(const CmykGrid& grid, __m512i c, __m512i m, __m512i y, __m512i k,
                                         __m512i rgb[3])
{
    const Axes16 first = axes16(c, strideC);
    Axes16 a = axes16(m, strideM), b = axes16(y, strideY), d = axes16(k, strideK);
    __m512i corner[4];
    corner[0] = _mm512_add_epi32(_mm512_add_epi32(first.low, a.low), _mm512_add_epi32(b.low, d.low));
    order16(a, b);
    order16(b, d);
    order16(a, b);
    corner[1] = _mm512_add_epi32(corner[0], a.step);
    corner[2] = _mm512_add_epi32(corner[1], b.step);
    corner[3] = _mm512_add_epi32(corner[2], d.step);
    // Each pixel's offsets read back from memory: sixty-four loads cost
    // less than the compiler's choice of as many extractions.
    alignas(64) int32_t offsets[4][16];
    for (int i = 0; i < 4; ++i)
        _mm512_store_si512(offsets[i], corner[i]);
    asm("" : : "r"(offsets) : "memory");
    // The corners' weights, as in the AVX2 form.
    const __m512i weights[4] = {_mm512_sub_epi32(_mm512_setzero_si512(), a.rest), _mm512_sub_epi32(a.rest, b.rest),
                                _mm512_sub_epi32(b.rest, d.rest), d.rest};
    // The cubes below and above along the first ink: each channel's value
    // at the first corner and its weighted sum over all four.
    __m512i v0[2][3], sum[2][3];
    bool ready = false;
    corner16(grid.entries(), offsets[0], v0[0], v0[1], &ready);
    while (!ready) {
        grid.sample(offsets[0], 16);
        corner16(grid.entries(), offsets[0], v0[0], v0[1], &ready);
    }
    // The other corners' entries read only after the marks were seen, as
    // in the AVX2 form.
    asm volatile("" : : : "memory");
    for (int cube = 0; cube < 2; ++cube)
        for (int ch = 0; ch < 3; ++ch)
            sum[cube][ch] = _mm512_mullo_epi32(v0[cube][ch], weights[0]);
    for (int i = 1; i < 4; ++i) {
        __m512i v[2][3];
        corner16(grid.entries(), offsets[i], v[0], v[1]);
        for (int cube = 0; cube < 2; ++cube)
            for (int ch = 0; ch < 3; ++ch)
                sum[cube][ch] = _mm512_add_epi32(sum[cube][ch], _mm512_mullo_epi32(v[cube][ch], weights[i]));
    }
    __m512i low[3], high[3];
    for (int ch = 0; ch < 3; ++ch) {
        low[ch] = tetrahedral16(v0[0][ch], sum[0][ch]);
        high[ch] = tetrahedral16(v0[1][ch], sum[1][ch]);
    }
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i d16 = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(high[ch], low[ch]), first.rest),
                                             _mm512_set1_epi32(0x8000));
        rgb[ch] = _mm512_and_si512(_mm512_add_epi32(_mm512_srli_epi32(d16, 16), low[ch]), _mm512_set1_epi32(0xFFFF));
    }
}

// The first `count` (at most 16) pixels' 16-bit inks, C, M, Y, K a pixel;
// lanes past them read nothing and convert no ink.
TAVELO_AVX512 inline void convertCmyk16(const CmykGrid& grid, const quint16* cmyk, int count, __m512i rgb[3])
{
    const int words = std::min(count, 16) * 4;
    const __mmask32 firstWords = words >= 32 ? ~__mmask32(0) : __mmask32((1u << words) - 1);
    const __mmask32 secondWords = words >= 64 ? ~__mmask32(0) : words > 32 ? __mmask32((1u << (words - 32)) - 1) : 0;
    const __m512i first = _mm512_maskz_loadu_epi16(firstWords, cmyk);
    const __m512i second = _mm512_maskz_loadu_epi16(secondWords, cmyk + 32);
    convert16Lanes(grid, wordOfFour(first, second, 0), wordOfFour(first, second, 1), wordOfFour(first, second, 2),
                   wordOfFour(first, second, 3), rgb);
}

inline __mmask16 firstLanes(int count)
{
    return count >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << count) - 1);
}

TAVELO_AVX512 inline __m512i level8(__m512i v16)
{
    return _mm512_srli_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(v16, _mm512_set1_epi32(65281)), _mm512_set1_epi32(8388608)), 24);
}

TAVELO_AVX512 inline void storePixels(QRgb* pixels, const __m512i rgb[3], int count)
{
    const __m512i out = _mm512_or_si512(
        _mm512_or_si512(_mm512_set1_epi32(int32_t(0xFF000000u)), _mm512_slli_epi32(level8(rgb[0]), 16)),
        _mm512_or_si512(_mm512_slli_epi32(level8(rgb[1]), 8), level8(rgb[2])));
    _mm512_mask_storeu_epi32(pixels, firstLanes(count), out);
}

// Sixteen pixels' R, G and B, 3 words a pixel, of which the first `count`
// are stored.
TAVELO_AVX512 inline void storeSamples(quint16* rgb, const __m512i channels[3], int count)
{
    // Output word 3i + ch comes from word 2i (R) or 2i + 1 (G) of the
    // lanes of R and G paired, or word 2i of B's lanes (the second source).
    alignas(64) static constexpr auto at = [] {
        std::array<quint16, 64> words{};
        for (int o = 0; o < 48; ++o)
            words[size_t(o)] = quint16(o % 3 == 2 ? 32 + 2 * (o / 3) : 2 * (o / 3) + o % 3);
        return words;
    }();
    const __m512i rg = _mm512_or_si512(channels[0], _mm512_slli_epi32(channels[1], 16));
    const __m512i first = _mm512_permutex2var_epi16(rg, _mm512_load_si512(at.data()), channels[2]);
    const __m512i second = _mm512_permutex2var_epi16(rg, _mm512_load_si512(at.data() + 32), channels[2]);
    const int words = std::min(count, 16) * 3;
    _mm512_mask_storeu_epi16(rgb, words >= 32 ? ~__mmask32(0) : __mmask32((1u << words) - 1), first);
    if (words > 32)
        _mm512_mask_storeu_epi16(rgb + 32, __mmask32((1u << (words - 32)) - 1), second);
}

TAVELO_AVX512 void convertAvx512(const CmykGrid& grid, const quint16* cmyk, quint16* rgb, int count)
{
    for (int x = 0; x < count; x += 16) {
        __m512i out[3];
        convertCmyk16(grid, cmyk + x * 4, count - x, out);
        storeSamples(rgb + x * 3, out, count - x);
    }
}

TAVELO_AVX512 void convertToPixelsAvx512(const CmykGrid& grid, const quint16* cmyk, QRgb* pixels, int count)
{
    for (int x = 0; x < count; x += 16) {
        __m512i rgb[3];
        convertCmyk16(grid, cmyk + x * 4, count - x, rgb);
        storePixels(pixels + x, rgb, count - x);
    }
}

// One 8-bit ink of each pixel, widened to 16 bits (v * 257).
TAVELO_AVX512 inline __m512i inkOf(__m512i pixels, int shift)
{
    const __m512i v = _mm512_and_si512(_mm512_srli_epi32(pixels, shift), _mm512_set1_epi32(0xFF));
    return _mm512_or_si512(v, _mm512_slli_epi32(v, 8));
}

TAVELO_AVX512 void convert8BitAvx512(const CmykGrid& grid, QRgb* pixels, int count, bool inverted)
{
    const __m512i flip = inverted ? _mm512_set1_epi32(-1) : _mm512_setzero_si512();
    for (int x = 0; x < count; x += 16) {
        const __m512i v = _mm512_xor_si512(_mm512_maskz_loadu_epi32(firstLanes(count - x), pixels + x), flip);
        __m512i rgb[3];
        convert16Lanes(grid, inkOf(v, 0), inkOf(v, 8), inkOf(v, 16), inkOf(v, 24), rgb);
        storePixels(pixels + x, rgb, count - x);
    }
}

#pragma GCC diagnostic pop

#endif

} // namespace

std::unique_ptr<const CmykTable> CmykTable::from(cmsHTRANSFORM unoptimised)
{
    std::unique_ptr<const CmykGrid> grid = CmykGrid::of(unoptimised);
    if (!grid)
        return nullptr;
    std::unique_ptr<CmykTable> table(new CmykTable);
    table->grid_ = std::move(grid);
    return table;
}

CmykTable::Instructions CmykTable::best()
{
    if (ProcessorFeatures::avx512bw())
        return Instructions::avx512;
    return ProcessorFeatures::avx2() ? Instructions::avx2 : Instructions::plain;
}

void CmykTable::toSrgb16(const quint16* cmyk, quint16* rgb, int count, Instructions with) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (with == Instructions::avx512)
        return convertAvx512(*grid_, cmyk, rgb, count);
    if (with == Instructions::avx2)
        return convertAvx2(*grid_, cmyk, rgb, count);
#endif
    convertScalar(*grid_, cmyk, rgb, count);
}

void CmykTable::toSrgb(const quint16* cmyk, QRgb* pixels, int count, Instructions with) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (with == Instructions::avx512)
        return convertToPixelsAvx512(*grid_, cmyk, pixels, count);
    if (with == Instructions::avx2)
        return convertToPixelsAvx2(*grid_, cmyk, pixels, count);
#endif
    convertToPixelsScalar(*grid_, cmyk, pixels, count);
}

void CmykTable::toSrgb8(QRgb* pixels, int count, bool inverted, Instructions with) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (with == Instructions::avx512)
        return convert8BitAvx512(*grid_, pixels, count, inverted);
    if (with == Instructions::avx2)
        return convert8BitAvx2(*grid_, pixels, count, inverted);
#endif
    convert8BitScalar(*grid_, pixels, count, inverted);
}
