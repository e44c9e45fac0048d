// What a CMYK pixel costs through its profile's table: a photo-like run of
// inks (a smooth field with sensor-like noise, so that neighbours rarely
// repeat) converted from 16-bit samples and from 8-bit ones.
#include "fixtures/ProfileFixtures.h"
#include "imaging/colour/CmykTable.h"

#include <QRgb>

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// 65 536 pixels per run; SetItemsProcessed reports throughput per pixel.
constexpr int pixels = 1 << 16;

const CmykTable& table()
{
    // Built once on first use and kept for the process; the transform given to CmykTable::from is
    // made without lcms caching or optimisation.
    static const std::unique_ptr<const CmykTable> sampled = [] {
        const QByteArray icc = ProfileFixtures::cmyk();
        cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM unoptimised =
            cmsCreateTransform(source, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL,
                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        auto made = CmykTable::from(unoptimised);
        cmsCloseProfile(srgb);
        cmsCloseProfile(source);
        return made;
    }();
    return *sampled;
}

// Inks of a photo row after row: each ink a slow wave plus noise.
std::vector<quint16> photoInks()
{
    std::vector<quint16> inks(size_t(pixels) * 4);
    // A fixed seed gives every run and every instruction set the same inks.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1500.0);
    for (int x = 0; x < pixels; ++x)
        for (int ink = 0; ink < 4; ++ink) {
            // Each ink's wave has its own frequency and phase: at x = 0 ink 0 is 32768 and ink 1
            // is 32768 + 28000 sin 1, about 56329; noise is then added and the sum clamped to
            // 0..65535.
            const double wave = 32768.0 + 28000.0 * std::sin(x * 0.0007 * (ink + 1) + ink);
            inks[size_t(x) * 4 + ink] = quint16(std::clamp(wave + noise(random), 0.0, 65535.0));
        }
    return inks;
}

// The argument: plain arithmetic (0), AVX2 (1), AVX-512 (2), as far as the
// processor runs them.
CmykTable::Instructions with(const benchmark::State& state)
{
    return CmykTable::Instructions(state.range(0));
}

void eachInstructions(benchmark::internal::Benchmark* b)
{
    // One run for each value from 0 to CmykTable::best(), e.g. three runs when best() is 2.
    for (int i = 0; i <= int(CmykTable::best()); ++i)
        b->Arg(i);
}

void cmykFrom16Bits(benchmark::State& state)
{
    const std::vector<quint16> inks = photoInks();
    std::vector<QRgb> out(pixels);
    for (auto _ : state) {
        // The same out buffer is rewritten each time; DoNotOptimize keeps the conversion from
        // being dropped.
        table().toSrgb(inks.data(), out.data(), pixels, with(state));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(cmykFrom16Bits)->Apply(eachInstructions)->Unit(benchmark::kMicrosecond);

void cmykFrom16BitsTo16Bits(benchmark::State& state)
{
    const std::vector<quint16> inks = photoInks();
    std::vector<quint16> out(size_t(pixels) * 3);
    for (auto _ : state) {
        table().toSrgb16(inks.data(), out.data(), pixels, with(state));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(cmykFrom16BitsTo16Bits)->Apply(eachInstructions)->Unit(benchmark::kMicrosecond);

void cmykFrom8Bits(benchmark::State& state)
{
    const std::vector<quint16> inks = photoInks();
    std::vector<QRgb> bytes(pixels);
    for (int x = 0; x < pixels; ++x) {
        const quint16* p = inks.data() + size_t(x) * 4;
        // Packs the top byte of each 16-bit ink into one word, the first ink lowest: inks 0x1234,
        // 0x5678, 0x9abc, 0xdef0 give 0xde9a5612.
        bytes[x] = QRgb(p[0] >> 8 | (p[1] >> 8) << 8 | (p[2] >> 8) << 16 | uint(p[3] >> 8) << 24);
    }
    std::vector<QRgb> work(pixels);
    for (auto _ : state) {
        // toSrgb8 converts in place, so each iteration restores the 8-bit inks outside the timing
        // before converting.
        state.PauseTiming();
        work = bytes;
        state.ResumeTiming();
        table().toSrgb8(work.data(), pixels, false, with(state));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(cmykFrom8Bits)->Apply(eachInstructions)->Unit(benchmark::kMicrosecond);

} // namespace
