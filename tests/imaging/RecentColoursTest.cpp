#include "imaging/colour/RecentColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A conversion whose result shows which samples it was given, and which
// counts the pixels it converts.
struct Counting {
    int channels;
    quint16 salt; // tells two conversions apart
    int converted = 0;

    RecentColours::Convert function()
    {
        return [this](const quint16* in, quint16* out, int count) {
            converted += count;
            for (int x = 0; x < count; ++x) {
                quint32 sum = salt;
                for (int c = 0; c < channels; ++c)
                    sum = sum * 31 + in[x * channels + c];
                out[x * 3] = quint16(sum), out[x * 3 + 1] = quint16(sum >> 8), out[x * 3 + 2] = quint16(in[x * channels] ^ salt);
            }
        };
    }
};

std::vector<quint16> direct(Counting& conversion, const std::vector<quint16>& samples)
{
    const int count = int(samples.size()) / conversion.channels;
    std::vector<quint16> out(size_t(count) * 3);
    conversion.function()(samples.data(), out.data(), count);
    return out;
}

// A strip of a photo: runs of one colour, a few colours that come back,
// and scattered ones; full ink (the key an unused slot starts with) and
// black among them.
std::vector<quint16> photoLike(int channels, int pixels)
{
    std::vector<quint16> samples;
    quint32 seed = 99;
    for (int x = 0; x < pixels; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int kind = x % 10;
        for (int c = 0; c < channels; ++c) {
            quint16 v = 0;
            if (kind < 6)
                v = quint16(1000 * c + (x / 40) * 257); // runs
            else if (kind < 8)
                v = quint16((x % 7) * 9000 + c); // coming back
            else if (kind == 8)
                v = quint16(seed >> (c * 4));
            else
                v = (x / 10) % 2 ? 65535 : 0;
            samples.push_back(v);
        }
    }
    return samples;
}

} // namespace

// Colours kept from earlier pixels are exactly those the conversion gives,
// for 1 to 4 samples a pixel, and never those of another conversion met on
// the same thread before; a strip that repeats its colours is converted
// for a small share of its pixels.
TEST(RecentColours, ReusesOnlyTheColoursOfTheSameSamplesAndConversion)
{
    for (const int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        const std::vector<quint16> samples = photoLike(channels, 20000);
        const int count = int(samples.size()) / channels;
        Counting first{channels, 1}, second{channels, 2}, reference1{channels, 1}, reference2{channels, 2};
        const quint64 firstId = RecentColours::newId(), secondId = RecentColours::newId();
        for (int pass = 0; pass < 2; ++pass) {
            for (auto* c : {&first, &second}) {
                std::vector<quint16> out(size_t(count) * 3, 0);
                RecentColours::convert(c == &first ? firstId : secondId, channels, samples.data(), out.data(), count,
                                       c->function());
                EXPECT_EQ(out, direct(c == &first ? reference1 : reference2, samples));
            }
        }
        // Four passes, each a fifth new, the rest seen: most pixels were kept.
        EXPECT_LT(first.converted + second.converted, 4 * count / 3);
    }
}
