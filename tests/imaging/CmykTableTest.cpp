#include "fixtures/ColourReference.h"
#include "fixtures/ProfileFixtures.h"
#include "imaging/colour/CmykTable.h"

#include <QFile>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Instructions = CmykTable::Instructions;

QByteArray installed(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<const CmykTable> tableOf(const QByteArray& icc)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM unoptimised =
        source ? cmsCreateTransform(source, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL,
                                    cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
               : nullptr;
    auto table = CmykTable::from(unoptimised);
    cmsCloseProfile(srgb);
    if (source)
        cmsCloseProfile(source);
    return table;
}

// Inks of `pixels` pixels, each ink on its own either random or one of the
// levels where the arithmetic turns: none, full, the grid's nodes and the
// values either side of them (fractions of 0, the largest ones, and ties
// between inks, which pick different paths through a cell).
std::vector<quint16> inks(int pixels)
{
    std::vector<quint16> edges = {0, 1, 65534, 65535};
    for (int i = 1; i < CmykTable::points - 1; ++i) {
        const int node = int(std::floor(i * 65535.0 / (CmykTable::points - 1) + 0.5));
        edges.insert(edges.end(), {quint16(node - 1), quint16(node), quint16(node + 1)});
    }
    std::mt19937 random(2024);
    std::vector<quint16> out(size_t(pixels) * 4);
    for (quint16& v : out)
        v = random() % 2 ? quint16(random()) : edges[random() % edges.size()];
    return out;
}

// The vector forms the processor runs, each held against the plain one.
std::vector<Instructions> vectorForms()
{
    std::vector<Instructions> forms;
    for (int i = int(Instructions::avx2); i <= int(CmykTable::best()); ++i)
        forms.push_back(Instructions(i));
    return forms;
}

const char* nameOf(Instructions with)
{
    return with == Instructions::avx512 ? "AVX-512" : with == Instructions::avx2 ? "AVX2" : "plain";
}

} // namespace

// Every vector form gives the plain arithmetic's results to the bit, for
// 16-bit samples to 16-bit and 8-bit sRGB and for 8-bit samples either way
// up (held against their 16-bit widening), over runs of every length up to
// a few vectors and a long one whose length no vector width divides.
TEST(CmykTable, VectorFormsGiveThePlainResults)
{
    const struct {
        const char* name;
        QByteArray icc;
    } profiles[] = {
        {"print-like fixture", ProfileFixtures::cmyk()},
        {"Ghostscript's default CMYK", installed("/usr/share/color/icc/ghostscript/default_cmyk.icc")},
        {"Ghostscript's PostScript CMYK", installed("/usr/share/color/icc/ghostscript/ps_cmyk.icc")},
    };
    if (vectorForms().empty())
        GTEST_SKIP() << "the processor runs no vector form";
    constexpr int pixels = 40009;
    const std::vector<quint16> samples = inks(pixels);
    std::vector<int> runs;
    for (int n = 1; n <= 40; ++n)
        runs.push_back(n);
    runs.push_back(pixels - 41);

    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.name);
        ASSERT_FALSE(profile.icc.isEmpty()) << "profile not installed";
        const auto table = tableOf(profile.icc);
        ASSERT_TRUE(table);
        std::vector<quint16> plain16(size_t(pixels) * 3);
        std::vector<QRgb> plain(pixels);
        table->toSrgb16(samples.data(), plain16.data(), pixels, Instructions::plain);
        table->toSrgb(samples.data(), plain.data(), pixels, Instructions::plain);

        // 8-bit samples: the high bytes of the 16-bit ones, and the plain
        // results of their widening, as stored and turned over.
        std::vector<QRgb> bytes(pixels);
        std::vector<quint16> widened(samples.size()), turned(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            const int byte = samples[i] >> 8;
            reinterpret_cast<uchar*>(bytes.data())[i] = uchar(byte);
            widened[i] = quint16(byte * 257);
            turned[i] = quint16((255 - byte) * 257);
        }
        std::vector<QRgb> plainBytes(pixels), plainTurned(pixels);
        table->toSrgb(widened.data(), plainBytes.data(), pixels, Instructions::plain);
        table->toSrgb(turned.data(), plainTurned.data(), pixels, Instructions::plain);

        for (const Instructions with : vectorForms()) {
            SCOPED_TRACE(nameOf(with));
            std::vector<quint16> out16(plain16.size(), 0);
            std::vector<QRgb> out(pixels, 0), outBytes = bytes, outTurned = bytes;
            for (int start = 0, r = 0; start < pixels; start += runs[r], r = (r + 1) % int(runs.size())) {
                const int n = std::min(runs[r], pixels - start);
                table->toSrgb16(samples.data() + start * 4, out16.data() + start * 3, n, with);
                table->toSrgb(samples.data() + start * 4, out.data() + start, n, with);
                table->toSrgb8(outBytes.data() + start, n, false, with);
                table->toSrgb8(outTurned.data() + start, n, true, with);
            }
            EXPECT_EQ(out16, plain16);
            EXPECT_EQ(out, plain);
            EXPECT_EQ(outBytes, plainBytes);
            EXPECT_EQ(outTurned, plainTurned);
        }
    }
}

// The grid is sampled cell by cell as pixels first need them, on whichever
// threads convert: however the pixels come (runs of one or of many, from
// eight threads at once, each form of instructions), every result is
// Little CMS's own optimised transform's, which samples the whole grid
// before its first pixel, paper white put on white included.
TEST(CmykTable, CellsSampledAsNeededGiveLittleCmsResults)
{
    const struct {
        const char* name;
        QByteArray icc;
    } profiles[] = {
        {"print-like fixture", ProfileFixtures::cmyk()},
        {"the same on tinted paper", ProfileFixtures::cmykOnTintedPaper()},
        {"Ghostscript's PostScript CMYK, its paper off white", installed("/usr/share/color/icc/ghostscript/ps_cmyk.icc")},
    };
    // Paper and light tints of it first: the cell whose corner paper white
    // is, which is rarely drawn at random.
    std::vector<quint16> samples = {0, 0, 0, 0, 0, 0, 0, 1000, 300, 0, 2000, 0, 1500, 2500, 3500, 100};
    const std::vector<quint16> drawn = inks(20000);
    samples.insert(samples.end(), drawn.begin(), drawn.end());
    const int pixels = int(samples.size() / 4);
    for (const auto& [name, icc] : profiles) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(icc.isEmpty()) << "profile not installed";
        const std::vector<quint16> expected = ColourReference::cmyk16(icc, samples);
        std::vector<Instructions> forms = vectorForms();
        forms.push_back(Instructions::plain);
        for (const Instructions with : forms) {
            SCOPED_TRACE(nameOf(with));
            // One pixel at a time on one thread: each pixel may need a cell
            // no pixel before it did.
            const auto single = tableOf(icc);
            std::vector<quint16> one(expected.size(), 0);
            for (int x = 0; x < pixels; ++x)
                single->toSrgb16(samples.data() + x * 4, one.data() + x * 3, 1, with);
            EXPECT_EQ(one, expected);

            // Runs of 37 pixels, all of them on each of eight threads at
            // once, on a table no pixel has yet been through: the threads
            // meet the same new cells at the same time.
            const auto shared = tableOf(icc);
            std::vector<std::vector<quint16>> outs(8, std::vector<quint16>(expected.size(), 0));
            std::atomic<int> waiting{8};
            std::vector<std::thread> threads;
            for (std::vector<quint16>& out : outs)
                threads.emplace_back([&] {
                    for (--waiting; waiting > 0;)
                        std::this_thread::yield();
                    constexpr int run = 37;
                    for (int start = 0; start < pixels; start += run)
                        shared->toSrgb16(samples.data() + start * 4, out.data() + start * 3,
                                         std::min(run, pixels - start), with);
                });
            for (std::thread& thread : threads)
                thread.join();
            for (const std::vector<quint16>& out : outs)
                EXPECT_EQ(out, expected);
        }
    }
}
