#pragma once

#include <QtGlobal>

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Eight pixels of interleaved 16-bit RGB samples (24 samples, read no
// further) as three vectors of one channel each, a sample to a 32-bit lane,
// and eight pixels' 16-bit results back into 8-bit pixels: for the
// conversions' loops that run on eight pixels at once.
namespace SampleLanes {

struct Rgb {
    __m256i r, g, b;
};

// One channel picked out of the three vectors of eight samples: each
// vector's samples of it moved into place by its mask, then joined.
__attribute__((target("avx2"))) inline __m256i channel(const __m128i samples[3], const char (&masks)[3][16])
{
    __m128i joined = _mm_setzero_si128();
    for (int i = 0; i < 3; ++i)
        joined = _mm_or_si128(
            joined, _mm_shuffle_epi8(samples[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[i]))));
    return _mm256_cvtepu16_epi32(joined);
}

__attribute__((target("avx2"))) inline Rgb rgb(const quint16* in)
{
    // The bytes of each sample of a channel, by the vector it is in.
    static constexpr char red[3][16] = {{0, 1, 6, 7, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                        {-1, -1, -1, -1, -1, -1, 2, 3, 8, 9, 14, 15, -1, -1, -1, -1},
                                        {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 10, 11}};
    static constexpr char green[3][16] = {{2, 3, 8, 9, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                          {-1, -1, -1, -1, -1, -1, 4, 5, 10, 11, -1, -1, -1, -1, -1, -1},
                                          {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 6, 7, 12, 13}};
    static constexpr char blue[3][16] = {{4, 5, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                                         {-1, -1, -1, -1, 0, 1, 6, 7, 12, 13, -1, -1, -1, -1, -1, -1},
                                         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 8, 9, 14, 15}};
    const auto* at = reinterpret_cast<const __m128i*>(in);
    const __m128i samples[3] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1), _mm_loadu_si128(at + 2)};
    return {channel(samples, red), channel(samples, green), channel(samples, blue)};
}

// Lanes of 16-bit values rounded to 8 bits as Little CMS rounds them (as
// SrgbEncoding::level8 does one).
__attribute__((target("avx2"))) inline __m256i level8(__m256i v)
{
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(65281)), _mm256_set1_epi32(8388608)), 24);
}

// Lanes of 16-bit R, G and B so rounded and packed into eight opaque pixels.
__attribute__((target("avx2"))) inline __m256i pixels(__m256i r, __m256i g, __m256i b)
{
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int(0xFF000000u)), _mm256_slli_epi32(level8(r), 16)),
                           _mm256_or_si256(_mm256_slli_epi32(level8(g), 8), level8(b)));
}

} // namespace SampleLanes

#endif
