#include "imaging/decode/tiff/TiffSamples.h"

#include "core/SourceBounds.h"
#include "imaging/base/ProcessorFeatures.h"
#include "imaging/decode/tiff/TiffBlockWork.h"
#include "imaging/decode/tiff/TiffLzw.h"
#include "platform/LargePages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// A band's samples at most, unless a single block is larger: enough rows to
// spread a band's conversion over the cores, little beside the result.
constexpr qint64 bandBytes = qint64(8) << 20;

constexpr int readDepths[] = {1, 2, 4, 8, 12, 16, 32};
// Floating-point samples: IEEE half, single and double, and the 24-bit
// form image editors write (1 sign bit, 7 exponent bits, 16 of mantissa).
constexpr int floatDepths[] = {16, 24, 32, 64};

template <std::size_t n>
bool isOneOf(const int (&depths)[n], int bits)
{
    return std::find(std::begin(depths), std::end(depths), bits) != std::end(depths);
}

quint16 widen(uint8_t v)
{
    return quint16(v * 257);
}

quint16 widen(quint16 v)
{
    return v;
}

quint16 widen(quint32 v)
{
    return quint16(std::min<quint64>(65535, (quint64(v) + 0x8000) >> 16));
}

// A floating-point value of 0...1 in 16 bits; outside it clipped, NaN 0.
quint16 fromUnit(double v)
{
    return v > 0 ? quint16(std::lround(std::min(v, 1.0) * 65535)) : 0; // NaN fails v > 0
}

// A floating-point number of 1 sign bit, `exponentBits` and `mantissaBits`,
// laid out as IEEE 754's are.
double smallFloat(quint32 v, int exponentBits, int mantissaBits)
{
    const quint32 mantissa = v & ((1u << mantissaBits) - 1);
    const quint32 exponent = (v >> mantissaBits) & ((1u << exponentBits) - 1);
    const double sign = (v >> (exponentBits + mantissaBits)) & 1 ? -1 : 1;
    if (exponent == (1u << exponentBits) - 1)
        return mantissa ? std::nan("") : sign * HUGE_VAL;
    const int bias = (1 << (exponentBits - 1)) - 1;
    const double fraction = std::ldexp(double(mantissa), -mantissaBits);
    return exponent ? sign * std::ldexp(1 + fraction, int(exponent) - bias) : sign * std::ldexp(fraction, 1 - bias);
}

// Every half-float value in 16 bits, computed once.
const std::array<quint16, 65536>& halfLevels()
{
    static const auto levels = [] {
        std::array<quint16, 65536> out{};
        for (quint32 v = 0; v < out.size(); ++v)
            out[v] = fromUnit(smallFloat(v, 5, 10));
        return out;
    }();
    return levels;
}

struct Half {
    quint16 bits;
};
struct Float24 {
    uint8_t bytes[3]; // in the machine's byte order, as libtiff hands them over
};

quint16 widen(Half v)
{
    return halfLevels()[v.bits];
}

quint16 widen(Float24 v)
{
    const bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    const quint32 bits = quint32(v.bytes[little ? 0 : 2]) | quint32(v.bytes[1]) << 8
                         | quint32(v.bytes[little ? 2 : 0]) << 16;
    return fromUnit(smallFloat(bits, 7, 16));
}

quint16 widen(float v)
{
    return fromUnit(v);
}

quint16 widen(double v)
{
    return fromUnit(v);
}

// Samples `first`, `first + step`... of a row into every `toStep`th of `to`,
// scaled to 16 bits, or as they are (`Widen` false: palette indexes).
template <typename Sample, bool Widen = true>
void spread(const uint8_t* row, qsizetype first, int step, quint16* to, int toStep, int count)
{
    static_assert(sizeof(Half) == 2 && sizeof(Float24) == 3);
    for (int x = 0; x < count; ++x) {
        Sample v;
        std::memcpy(&v, row + (first + qsizetype(x) * step) * qsizetype(sizeof(Sample)), sizeof(Sample));
        if constexpr (Widen)
            to[qsizetype(x) * toStep] = widen(v);
        else
            to[qsizetype(x) * toStep] = quint16(v);
    }
}

// `count` bytes as 16-bit samples, scaled (v * 257) or as they are: a loop
// the compiler vectorises.
void widenBytes(const uint8_t* from, quint16* to, qsizetype count, bool scaled)
{
    if (scaled) {
        for (qsizetype i = 0; i < count; ++i)
            to[i] = quint16(from[i] * 257);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

// Sample `i` of a row of samples `bits` wide (fewer than 16), packed from
// the most significant bit of each byte on, scaled to 16 bits, or as it is.
quint16 packedSample(const uint8_t* row, qsizetype i, int bits, bool scaled)
{
    const qsizetype bit = i * bits;
    const int bytes = int((bit % 8 + bits + 7) / 8); // those the sample spans: 3 at most
    quint32 v = 0;
    for (int b = 0; b < bytes; ++b)
        v = v << 8 | row[bit / 8 + b];
    const quint32 most = (1u << bits) - 1;
    v = (v >> (bytes * 8 - bit % 8 - bits)) & most;
    return quint16(scaled ? (v * 65535 + most / 2) / most : v);
}

// Samples of 1, 2 or 4 bits, which never span two bytes, through a table
// of their levels: a bilevel scan of tens of millions of pixels spends its
// time here.
template <int bits>
void spreadNarrow(const uint8_t* row, bool scaled, qsizetype first, int step, quint16* to, int toStep, int count)
{
    constexpr int levels = 1 << bits, perByte = 8 / bits;
    quint16 table[levels];
    for (int v = 0; v < levels; ++v)
        table[v] = quint16(scaled ? (v * 65535 + (levels - 1) / 2) / (levels - 1) : v);
    int x = 0;
    if (step == 1 && toStep == 1 && first % perByte == 0) // one sample a pixel: whole bytes at a time
        for (const uint8_t* byte = row + first / perByte; x + perByte <= count; ++byte)
            for (int k = 0; k < perByte; ++k, ++x)
                to[x] = table[(*byte >> (8 - bits - k * bits)) & (levels - 1)];
    for (; x < count; ++x) {
        const qsizetype i = first + qsizetype(x) * step;
        const int shift = 8 - bits - int(i % perByte) * bits;
        to[qsizetype(x) * toStep] = table[(row[i / perByte] >> shift) & (levels - 1)];
    }
}

void spreadPacked(const uint8_t* row, int bits, bool scaled, qsizetype first, int step, quint16* to, int toStep,
                  int count)
{
    switch (bits) {
    case 1:
        return spreadNarrow<1>(row, scaled, first, step, to, toStep, count);
    case 2:
        return spreadNarrow<2>(row, scaled, first, step, to, toStep, count);
    case 4:
        return spreadNarrow<4>(row, scaled, first, step, to, toStep, count);
    default:
        for (int x = 0; x < count; ++x)
            to[qsizetype(x) * toStep] = packedSample(row, first + qsizetype(x) * step, bits, scaled);
    }
}

// `count` pixels of 8-bit samples, `step` bytes apart (0: `anyStep`), as
// opaque 32-bit pixels: the first three samples as red, green and blue,
// or the first as grey in all three.
template <int colours, int step>
void packRun(const uint8_t* from, int anyStep, QRgb* to, int count)
{
    const qsizetype stride = step > 0 ? step : anyStep;
    for (int x = 0; x < count; ++x) {
        const uint8_t* p = from + qsizetype(x) * stride;
        if constexpr (colours == 3)
            to[x] = 0xff000000u | quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
        else
            to[x] = 0xff000000u | quint32(p[0]) * 0x010101u;
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TAVELO_SSSE3 1

// The common forms four pixels at a time, where the processor shuffles
// bytes: one shuffle of 16 bytes puts four pixels' samples in place (blue
// first, as QRgb lies in memory) and alpha is set. Gives the pixels done;
// the rest are left to the plain loop, as are other forms. Reads no byte
// past the last pixel's.
__attribute__((target("ssse3"))) void packFour(const uint8_t* samples, __m128i order, QRgb* to)
{
    const __m128i four = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(four, _mm_set1_epi32(int(0xff000000u))));
}

__attribute__((target("ssse3"))) int packSsse3(const uint8_t* from, int step, int colours, QRgb* to, int count)
{
    __m128i order;
    if (colours == 3 && step == 3)
        order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    else if (colours == 3 && step == 4)
        order = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    else if (colours == 1 && step == 1)
        order = _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1);
    else if (colours == 1 && step == 2)
        order = _mm_setr_epi8(0, 0, 0, -1, 2, 2, 2, -1, 4, 4, 4, -1, 6, 6, 6, -1);
    else
        return 0;
    int x = 0;
    for (; qsizetype(x) * step + 16 <= qsizetype(count) * step; x += 4)
        packFour(from + qsizetype(x) * step, order, to + x);
    return x;
}
#endif

void packBytes(const uint8_t* from, int step, int colours, QRgb* to, int count)
{
#ifdef TAVELO_SSSE3
    if (ProcessorFeatures::ssse3()) {
        const int done = packSsse3(from, step, colours, to, count);
        from += qsizetype(done) * step, to += done, count -= done;
    }
#endif
    if (colours == 3) {
        switch (step) {
        case 3:
            return packRun<3, 3>(from, step, to, count);
        case 4:
            return packRun<3, 4>(from, step, to, count);
        default:
            return packRun<3, 0>(from, step, to, count);
        }
    }
    switch (step) {
    case 1:
        return packRun<1, 1>(from, step, to, count);
    case 2:
        return packRun<1, 2>(from, step, to, count);
    default:
        return packRun<1, 0>(from, step, to, count);
    }
}

// The first `colours` 16-bit samples of `count` pixels, `step` a pixel,
// each rounded to 8 bits, `colours` a pixel into `to`. Where the pixels
// hold nothing else, 16 at a time: with x = min(v + 128, 65535),
// (x - x / 256) / 256 is (v + 128) / 257 for every v.
void narrow(const uint8_t* from, int step, int colours, uint8_t* to, int count)
{
    qsizetype i = 0;
    if (step == colours) {
        const qsizetype samples = qsizetype(count) * colours;
#ifdef __SSE2__
        const __m128i half = _mm_set1_epi16(128);
        const auto level = [&](qsizetype at) {
            const __m128i x = _mm_adds_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at * 2)), half);
            return _mm_srli_epi16(_mm_sub_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        for (; i + 16 <= samples; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(level(i), level(i + 8)));
#endif
        for (; i < samples; ++i) {
            quint16 v;
            std::memcpy(&v, from + i * 2, 2);
            to[i] = TiffSamples::level8(v);
        }
        return;
    }
    for (int x = 0; x < count; ++x)
        for (int c = 0; c < colours; ++c) {
            quint16 v;
            std::memcpy(&v, from + (qsizetype(x) * step + c) * 2, 2);
            to[x * colours + c] = TiffSamples::level8(v);
        }
}

using ColourConversion::SampleConversion;

// `count` pixels of 16-bit samples, `step` a pixel, through `conversion`,
// their first `colours` samples gathered a run at a time.
void convertWords(const uint8_t* from, int step, int colours, const SampleConversion& conversion, QRgb* to,
                  int count)
{
    constexpr int run = 256;
    quint16 samples[run * 3];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const uint8_t* at = from + qsizetype(done) * step * 2;
        if (step == colours)
            std::memcpy(samples, at, size_t(n) * size_t(colours) * 2);
        else
            for (int x = 0; x < n; ++x)
                std::memcpy(samples + x * colours, at + qsizetype(x) * step * 2, size_t(colours) * 2);
        conversion.toSrgb(samples, to + done, n);
    }
}

// `count` pixels of samples `bits` wide (8 or 16), `step` a pixel, as
// opaque 32-bit pixels: 16-bit ones rounded to 8 bits a run at a time, or
// converted when there is a `conversion` (8-bit CMYK, a pixel its four
// bytes, is converted where it is copied to).
void pack(const uint8_t* from, int bits, int step, int colours, const SampleConversion* conversion, QRgb* to,
          int count)
{
    if (conversion && bits == 16)
        return convertWords(from, step, colours, *conversion, to, count);
    if (conversion) {
        std::memcpy(to, from, size_t(count) * sizeof(QRgb));
        return conversion->cmykBytesToSrgb(to, count);
    }
    if (bits == 8)
        return packBytes(from, step, colours, to, count);
    constexpr int run = 256;
    uint8_t narrowed[run * 3];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        narrow(from + qsizetype(done) * step * 2, step, colours, narrowed, n);
        packBytes(narrowed, colours, colours, to + done, n);
    }
}

// `count` pixels of samples `bits` wide, `step` a pixel, lying at the end
// of the `count` 32-bit pixels at `pixels` (a pixel's samples take at most
// its four bytes), packed into them. The samples of a pixel lie at or past
// its own bytes, so front to back each run is copied out before its pixels
// are written, over samples already read.
void packInPlace(QRgb* pixels, int bits, int step, int colours, const SampleConversion* conversion, qsizetype count)
{
    const qsizetype pixelBytes = qsizetype(step) * bits / 8;
    if (conversion && pixelBytes == 4) // CMYK, already where its pixels go
        return conversion->cmykBytesToSrgb(pixels, int(count));
    const uint8_t* from = reinterpret_cast<const uint8_t*>(pixels) + count * (4 - pixelBytes);
    constexpr qsizetype run = 256;
    uint8_t samples[run * 4];
    for (qsizetype done = 0; done < count; done += run) {
        const int n = int(std::min(run, count - done));
        std::memcpy(samples, from + done * pixelBytes, size_t(n * pixelBytes));
        pack(samples, bits, step, colours, conversion, pixels + done, n);
    }
}

// A row of `count` samples (a multiple of `stride`) whose predictor stored
// each as its difference from the one `stride` before it, summed back from
// sample `from` on, wrapping round as it was taken. The sums of a pixel's
// samples are kept in registers, where reading each back from the row
// waits on its store.
template <typename Sample, int stride>
void accumulateBy(Sample* row, qsizetype count, qsizetype from = stride)
{
    Sample sum[stride];
    std::copy_n(row + from - stride, stride, sum);
    for (qsizetype i = from; i + stride <= count; i += stride)
        for (int c = 0; c < stride; ++c) {
            sum[c] = Sample(sum[c] + row[i + c]);
            row[i + c] = sum[c];
        }
}

#ifdef TAVELO_SSSE3
// Pixels of three or four bytes summed four at a time: within the four by
// two shifted additions, then the pixel before them added to each. Reads
// no byte past the row's; returns where the plain loop takes over.
__attribute__((target("ssse3"))) qsizetype accumulateFours(uint8_t* row, qsizetype count, int stride)
{
    if (count < 16)
        return stride;
    const bool three = stride == 3;
    // The pixel before a group in each of its four places (none past them).
    const __m128i spread = three ? _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, -1, -1, -1, -1)
                                 : _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    const __m128i lastOfFour = three ? _mm_setr_epi8(9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, -1, -1, -1, -1)
                                     : _mm_setr_epi8(12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    __m128i carry = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), spread);
    const qsizetype group = 4 * qsizetype(stride);
    qsizetype i = stride;
    for (; i + 16 <= count; i += group) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        x = _mm_add_epi8(x, three ? _mm_slli_si128(x, 3) : _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, three ? _mm_slli_si128(x, 6) : _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        if (three) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), x);
            const int last = _mm_cvtsi128_si32(_mm_srli_si128(x, 8));
            std::memcpy(row + i + 8, &last, 4);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        }
        carry = _mm_shuffle_epi8(x, lastOfFour);
    }
    return i;
}
#endif

template <typename Sample>
void accumulate(Sample* row, qsizetype count, int stride)
{
#ifdef TAVELO_SSSE3
    if constexpr (sizeof(Sample) == 1) {
        if ((stride == 3 || stride == 4) && ProcessorFeatures::ssse3()) {
            const qsizetype from = accumulateFours(row, count, stride);
            return stride == 3 ? accumulateBy<Sample, 3>(row, count, from) : accumulateBy<Sample, 4>(row, count, from);
        }
    }
#endif
    switch (stride) {
    case 1:
        return accumulateBy<Sample, 1>(row, count);
    case 2:
        return accumulateBy<Sample, 2>(row, count);
    case 3:
        return accumulateBy<Sample, 3>(row, count);
    case 4:
        return accumulateBy<Sample, 4>(row, count);
    default:
        for (qsizetype i = stride; i < count; ++i)
            row[i] = Sample(row[i] + row[i - stride]);
    }
}

TiffSamples::Alpha alphaOf(quint16 extraSample)
{
    switch (extraSample) {
    case EXTRASAMPLE_ASSOCALPHA:
        return TiffSamples::Alpha::associated;
    case EXTRASAMPLE_UNASSALPHA:
        return TiffSamples::Alpha::unassociated;
    default:
        return TiffSamples::Alpha::none;
    }
}

qint64 blocksAcross(qint64 length, qint64 block)
{
    return (length + block - 1) / block;
}

} // namespace

TiffSamples::TiffSamples(const TiffFile& tiff, QSize size, int colours, Values values,
                         std::optional<SampleConversion> conversion)
    : tiff_(&tiff), size_(size), colours_(colours), values_(values), conversion_(std::move(conversion))
{
    samples_ = tiff.field(TIFFTAG_SAMPLESPERPIXEL);
    bits_ = tiff.field(TIFFTAG_BITSPERSAMPLE);
    floating_ = tiff.field(TIFFTAG_SAMPLEFORMAT) == SAMPLEFORMAT_IEEEFP;
    planar_ = tiff.field(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    tiled_ = TIFFIsTiled(tiff.get());
    quint32 width = 0, length = 0;
    if (tiled_) {
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &length);
    } else {
        width = quint32(size.width());
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &length);
        length = std::min(length, quint32(size.height()));
    }
    block_ = QSize(int(std::min<quint32>(width, quint32(SourceBounds::maxSourceSide))),
                   int(std::min<quint32>(length, quint32(SourceBounds::maxSourceSide))));
    findAlpha();
    const quint16 predictor = tiff.field(TIFFTAG_PREDICTOR);
    ownLzw_ = tiff.field(TIFFTAG_COMPRESSION) == COMPRESSION_LZW && tiff.field(TIFFTAG_FILLORDER) == FILLORDER_MSB2LSB
              && (bits_ == 8 || bits_ == 16) && (predictor == PREDICTOR_NONE || predictor == PREDICTOR_HORIZONTAL);
    predictorStride_ = predictor == PREDICTOR_HORIZONTAL ? (planar_ ? 1 : samples_) : 0;
    swapped_ = bits_ == 16 && TIFFIsByteSwapped(tiff.get());
    if (!block_.isEmpty()) {
        // Whole blocks a band, each read once, unless a strip is larger than
        // a band: then bands are parts of it.
        const int rows = int(std::clamp<qint64>(bandBytes / bandRowBytes(), 1, size.height()));
        bandRows_ = tiled_ || rows >= block_.height() ? block_.height() * std::max(1, rows / block_.height()) : rows;
        const bool shared = bandRows_ % block_.height() != 0;
        // Packed samples of four bytes a pixel or fewer fit in the band's
        // own pixels: a strip is decoded there, with no block beside it.
        inPlace_ = values_ == Values::packed && !tiled_ && !planar_ && samples_ * bits_ <= 32 && !shared;
        const qint64 across = blocksAcross(size.width(), block_.width()) * planes().size();
        blocks_.emplace(tiff, inPlace_ ? 0 : blockRowBytes() * block_.height(), int(planes().size()),
                        int(std::min<qint64>(across * (bandRows_ / block_.height()), SourceBounds::maxSourceSide)),
                        shared);
    }
}

void TiffSamples::findAlpha()
{
    quint16 extras = 0;
    quint16* kinds = nullptr;
    if (TIFFGetField(tiff_->get(), TIFFTAG_EXTRASAMPLES, &extras, &kinds)) {
        for (int i = 0; i < extras && alphaSample_ < 0; ++i) {
            const int sample = samples_ - extras + i;
            if (sample >= colours_ && alphaOf(kinds[i]) != Alpha::none)
                alphaSample_ = sample, alpha_ = alphaOf(kinds[i]);
        }
    } else if (samples_ > colours_ && tiff_->field(TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_RGB) {
        alphaSample_ = colours_, alpha_ = Alpha::unassociated;
    }
}

bool TiffSamples::reads(int bits, quint16 format)
{
    return format == SAMPLEFORMAT_IEEEFP ? isOneOf(floatDepths, bits)
                                         : format == SAMPLEFORMAT_UINT && isOneOf(readDepths, bits);
}

std::optional<TiffSamples> TiffSamples::of(const TiffFile& tiff, QSize size, int colours, Values values,
                                           std::optional<SampleConversion> conversion)
{
    TiffSamples samples(tiff, size, colours, values, std::move(conversion));
    if (!reads(samples.bits_, tiff.field(TIFFTAG_SAMPLEFORMAT)) || (samples.floating_ && values == Values::indexes)
        || (values == Values::packed && !samples.packs()) || samples.samples_ < colours || samples.block_.isEmpty()
        || !samples.isLaidOutAsStated())
        return std::nullopt;
    return samples;
}

// Grey or RGB of 8 or 16 bits (16 through a conversion), or 8-bit CMYK of
// four samples a pixel through one: unsigned, contiguous, with no alpha to
// premultiply.
bool TiffSamples::packs() const
{
    if ((bits_ != 8 && bits_ != 16) || floating_ || alphaSample_ >= 0 || planar_)
        return false;
    if (!conversion_)
        return colours_ == 1 || colours_ == 3;
    return colours_ == 4 ? bits_ == 8 && samples_ == 4 : bits_ == 16 && (colours_ == 1 || colours_ == 3);
}

bool TiffSamples::hasBlocks() const
{
    return tiff_->hasBlocks(planes());
}

// As many blocks as the image and block sizes make, each decoding to the
// bytes its size says.
bool TiffSamples::isLaidOutAsStated() const
{
    TIFF* tiff = tiff_->get();
    const qint64 planes = planar_ ? samples_ : 1;
    const qint64 blocks = blocksAcross(size_.width(), block_.width()) * blocksAcross(size_.height(), block_.height());
    const qint64 stated = tiled_ ? qint64(TIFFNumberOfTiles(tiff)) : qint64(TIFFNumberOfStrips(tiff));
    const qint64 decoded = tiled_ ? qint64(TIFFTileSize64(tiff)) : qint64(TIFFStripSize64(tiff));
    return stated == blocks * planes && decoded == blockRowBytes() * block_.height();
}

// A row's samples, packed rows starting on a byte.
qint64 TiffSamples::blockRowBytes() const
{
    return (qint64(block_.width()) * (planar_ ? 1 : samples_) * bits_ + 7) / 8;
}

// A row of the band: its colours and alpha, 16 bits a sample, or its
// packed pixels.
qint64 TiffSamples::bandRowBytes() const
{
    if (values_ == Values::packed)
        return qint64(size_.width()) * qint64(sizeof(QRgb));
    return qint64(size_.width()) * (colours_ + (alphaSample_ < 0 ? 0 : 1)) * 2;
}

qint64 TiffSamples::workingBytes() const
{
    const qint64 rows = std::min(bandRows_, size_.height());
    return blocks_->heldBytes() + rows * bandRowBytes();
}

QList<int> TiffSamples::keptSamples() const
{
    QList<int> kept;
    for (int c = 0; c < colours_; ++c)
        kept.append(c);
    if (alphaSample_ >= 0)
        kept.append(alphaSample_);
    return kept;
}

// The planes read: a plane a kept sample, or one (numbered 0) holding them all.
QList<int> TiffSamples::planes() const
{
    return planar_ ? keptSamples() : QList<int>{0};
}

// The blocks of every plane read that rows [top, top + rows) lie in.
std::vector<TiffBlocks::Place> TiffSamples::placesOf(int top, int rows) const
{
    const QList<int> planes = this->planes();
    TIFF* tiff = tiff_->get();
    std::vector<TiffBlocks::Place> places;
    for (int blockTop = top / block_.height() * block_.height(); blockTop < top + rows; blockTop += block_.height())
        for (qsizetype p = 0; p < planes.size(); ++p)
            for (int left = 0; left < size_.width(); left += block_.width()) {
                const quint16 plane = quint16(planes[p]);
                const quint32 index = tiled_ ? TIFFComputeTile(tiff, quint32(left), quint32(blockTop), 0, plane)
                                             : TIFFComputeStrip(tiff, quint32(blockTop), plane);
                places.push_back({index, left, blockTop, int(p)});
            }
    return places;
}

std::optional<TiffSamples::Band> TiffSamples::read(int top)
{
    const int rows = std::min(bandRows_, size_.height() - top);
    colourBand_.resize(size_t(qsizetype(rows) * size_.width() * colours_));
    alphaBand_.resize(alphaSample_ < 0 ? 0 : size_t(qsizetype(rows) * size_.width()));
    const QList<int> planes = this->planes();
    const auto decode = [this](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
        return load(file, place.index, place.top, into);
    };
    const auto copy = [&](const TiffBlocks::Place& place, const uint8_t* block) {
        const int first = std::max(top, place.top);
        const int end = std::min({place.top + block_.height(), top + rows, size_.height()});
        copyBlock(block, place.left, first - place.top, end - first, first - top, planes[place.plane]);
    };
    if (!blocks_->read(placesOf(top, rows), decode, copy))
        return std::nullopt;
    return Band{colourBand_.data(), alphaBand_.empty() ? nullptr : alphaBand_.data(), top, rows};
}

const QRgb* TiffSamples::readPacked(int top)
{
    if (!packedBand_) {
        const size_t pixels = size_t(std::min(bandRows_, size_.height())) * size_t(size_.width());
        packedBand_ = LargePages::buffer<QRgb>(pixels, true); // cleared: what a block decoded only in part leaves
        if (!packedBand_)
            return nullptr;
    }
    const int rows = std::min(bandRows_, size_.height() - top);
    const auto decode = [&](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
        return inPlace_ ? loadPacked(file, place, top) : load(file, place.index, place.top, into);
    };
    const auto pack = [&](const TiffBlocks::Place& place, const uint8_t* block) {
        if (inPlace_)
            return;
        const int first = std::max(top, place.top);
        const int end = std::min({place.top + block_.height(), top + rows, size_.height()});
        packBlock(block, place.left, first - place.top, end - first, first - top);
    };
    if (!blocks_->read(placesOf(top, rows), decode, pack))
        return nullptr;
    return packedBand_.get();
}

// Block `index`, whose rows start at `top`, decoded with `file` (the
// calling thread's handle) into `into`.
bool TiffSamples::load(const TiffFile& file, quint32 index, int top, uint8_t* into) const
{
    TIFF* tiff = file.get();
    // A tile is whole; the last strip may have fewer rows.
    const int rows = tiled_ ? block_.height() : std::min(block_.height(), size_.height() - top);
    const tmsize_t bytes = tmsize_t(blockRowBytes() * rows);
    if (!TiffBlockWork::chargeDecode(file, index, bytes))
        return false;
    file.mapIn(index);
    if (ownLzw_ && loadLzw(file, index, into, bytes))
        return true;
    const tmsize_t read = tiled_ ? TIFFReadEncodedTile(tiff, index, into, bytes)
                                 : TIFFReadEncodedStrip(tiff, index, into, bytes);
    return read == bytes && TiffBlockWork::endsWhole(file, index, bytes, blockRowBytes() * block_.height());
}

// Block `index`, `bytes` long, decoded by TiffLzw and given back its
// samples' byte order and what the predictor took from them, as libtiff
// gives them; false when the stream is left to libtiff.
bool TiffSamples::loadLzw(const TiffFile& file, quint32 index, uint8_t* into, qint64 bytes) const
{
    if (!TiffLzw::decode(file.blockBytes(index), into, bytes))
        return false;
    if (swapped_)
        TIFFSwabArrayOfShort(reinterpret_cast<uint16_t*>(into), tmsize_t(bytes / 2));
    if (predictorStride_ == 0)
        return true;
    const qint64 rowBytes = blockRowBytes();
    for (qint64 row = 0; row + rowBytes <= bytes; row += rowBytes) {
        if (bits_ == 8)
            accumulate(into + row, qsizetype(rowBytes), predictorStride_);
        else
            accumulate(reinterpret_cast<uint16_t*>(into + row), qsizetype(rowBytes / 2), predictorStride_);
    }
    return true;
}

// Strip `place` of the band starting at row `top`, decoded into the band
// where its pixels go, behind them, and packed there.
bool TiffSamples::loadPacked(const TiffFile& file, const TiffBlocks::Place& place, int top)
{
    const int rows = std::min(block_.height(), size_.height() - place.top);
    const qsizetype pixels = qsizetype(rows) * size_.width();
    QRgb* at = packedBand_.get() + qsizetype(place.top - top) * size_.width();
    const qsizetype pixelBytes = qsizetype(samples_) * bits_ / 8;
    if (!load(file, place.index, place.top, reinterpret_cast<uint8_t*>(at) + pixels * (4 - pixelBytes)))
        return false;
    packInPlace(at, bits_, samples_, colours_, packingConversion(), pixels);
    return true;
}

// The pixels of `block`'s rows [firstRow, firstRow + rows), packed into the
// band from its row `bandRow` on.
void TiffSamples::packBlock(const uint8_t* block, int left, int firstRow, int rows, int bandRow)
{
    const int columns = std::min(block_.width(), size_.width() - left);
    for (int r = 0; r < rows; ++r)
        pack(block + qsizetype(firstRow + r) * blockRowBytes(), bits_, samples_, colours_,
             packingConversion(), packedBand_.get() + qsizetype(bandRow + r) * size_.width() + left,
             columns);
}

// The kept samples of `block`'s rows [firstRow, firstRow + rows) into the
// band from its row `bandRow` on.
void TiffSamples::copyBlock(const uint8_t* block, int left, int firstRow, int rows, int bandRow, int plane)
{
    const int perPixel = planar_ ? 1 : samples_;
    const int columns = std::min(block_.width(), size_.width() - left);
    const qsizetype width = size_.width();
    // Bytes that are all colours, side by side as the band keeps them (8-bit
    // CMYK and Lab): each row widened whole rather than a sample at a time.
    if (!planar_ && !floating_ && bits_ == 8 && samples_ == colours_) {
        for (int r = 0; r < rows; ++r)
            widenBytes(block + qsizetype(firstRow + r) * blockRowBytes(),
                       colourBand_.data() + ((bandRow + r) * width + left) * colours_, qsizetype(columns) * colours_,
                       values_ == Values::scaled);
        return;
    }
    for (const int sample : keptSamples()) {
        if (planar_ && sample != plane)
            continue;
        const bool isAlpha = sample == alphaSample_;
        quint16* to = isAlpha ? alphaBand_.data() : colourBand_.data() + sample;
        const int toStep = isAlpha ? 1 : colours_;
        const int from = planar_ ? 0 : sample;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* row = block + qsizetype(firstRow + r) * blockRowBytes();
            quint16* into = to + ((bandRow + r) * width + left) * toStep;
            spreadRow(row, from, perPixel, into, toStep, columns, isAlpha || values_ == Values::scaled);
        }
    }
}

// Samples `from`, `from + step`... of a row into every `toStep`th of `to`:
// scaled to 16 bits, or as they are.
void TiffSamples::spreadRow(const uint8_t* row, int from, int step, quint16* to, int toStep, int count,
                            bool scaled) const
{
    if (floating_) {
        switch (bits_) {
        case 16:
            return spread<Half>(row, from, step, to, toStep, count);
        case 24:
            return spread<Float24>(row, from, step, to, toStep, count);
        case 32:
            return spread<float>(row, from, step, to, toStep, count);
        default:
            return spread<double>(row, from, step, to, toStep, count);
        }
    }
    switch (bits_) {
    case 8:
        return scaled ? spread<uint8_t>(row, from, step, to, toStep, count)
                      : spread<uint8_t, false>(row, from, step, to, toStep, count);
    case 16:
        return scaled ? spread<quint16>(row, from, step, to, toStep, count)
                      : spread<quint16, false>(row, from, step, to, toStep, count);
    case 32:
        return spread<quint32>(row, from, step, to, toStep, count);
    default:
        return spreadPacked(row, bits_, scaled, from, step, to, toStep, count);
    }
}
