#include "imaging/colour/SrgbEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Linear values where the encoding's arithmetic turns: outside and at the
// clipping edges, at and beside the curve table's nodes, and NaN.
std::vector<float> edgeValues()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> out = {std::nanf(""), -std::nanf(""), inf, -inf, -1e30f, -1.0f, -1e-30f, -0.0f, 0.0f,
                              1e-30f, 1e-7f, 0.0031308f, 0.5f, 1.0f, 1.0000001f, 2.0f, 1e30f};
    for (float v : {0.0f, 1.0f})
        for (int i = 0; i < 8; ++i) {
            v = std::nextafter(v, 0.5f);
            out.push_back(v);
        }
    for (int node = 0; node <= 4096; node += 7) {
        const float at = float(node) / 4096.0f;
        out.insert(out.end(), {std::nextafter(at, -1.0f), at, std::nextafter(at, 2.0f)});
    }
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> wide(-0.1f, 1.1f), dark(0.0f, 0.004f);
    for (int i = 0; i < 20000; ++i)
        out.push_back(i % 4 == 0 ? dark(random) : wide(random));
    return out;
}

} // namespace

// A pixel is exactly what its 16-bit samples round to, however many pixels
// are encoded at once (the vector loop and the pixels left after it), for
// every value a conversion may hand over.
TEST(SrgbEncoding, PixelsAreTheirSixteenBitSamplesRounded)
{
    const std::vector<float> values = edgeValues();
    for (const int count : {1, 7, 8, 9, 23, 4099}) {
        SCOPED_TRACE(count);
        for (size_t first = 0; first + size_t(count) * 3 <= values.size(); first += size_t(count) * 3 * 5 + 11) {
            const float* linear = values.data() + first;
            std::vector<quint16> samples(size_t(count) * 3);
            std::vector<QRgb> pixels(static_cast<size_t>(count));
            SrgbEncoding::toSamples16(linear, samples.data(), count);
            SrgbEncoding::toPixels(linear, pixels.data(), count);
            for (int x = 0; x < count; ++x) {
                const quint16* s = samples.data() + x * 3;
                const QRgb want = qRgb(SrgbEncoding::level8(s[0]), SrgbEncoding::level8(s[1]),
                                       SrgbEncoding::level8(s[2]));
                ASSERT_EQ(pixels[size_t(x)], want) << "pixel " << x << " of linear " << linear[x] << ", "
                                                   << linear[count + x] << ", " << linear[2 * count + x];
            }
        }
    }
}

// Clipping: NaN and all below the gamut are black, all above it white;
// the curve's ends are exact.
TEST(SrgbEncoding, ClipsToTheGamutWithNanAsBlack)
{
    // Planes of two pixels: R, then G, then B.
    const float linear[] = {std::nanf(""), -5.0f, 0.0f, 1.0f, 7.0f, std::numeric_limits<float>::infinity()};
    constexpr int count = 2;
    quint16 samples[count * 3];
    QRgb pixels[count];
    SrgbEncoding::toSamples16(linear, samples, count);
    SrgbEncoding::toPixels(linear, pixels, count);
    const quint16 want[] = {0, 0, 65535, 0, 65535, 65535};
    EXPECT_EQ(std::vector<quint16>(samples, samples + 6), std::vector<quint16>(want, want + 6));
    EXPECT_EQ(pixels[0], qRgb(0, 0, 255));
    EXPECT_EQ(pixels[1], qRgb(0, 255, 255));
}
