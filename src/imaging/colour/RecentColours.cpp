#include "imaging/colour/RecentColours.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

// Pixels looked up at once, and colours kept a thread: 64 KB, which stays
// in the core's cache while a strip of a photo converts.
constexpr int run = 256;
constexpr int slotBits = 12;

// A key no pixel of fewer than four samples has, and which four samples of
// full ink have: the slots start with it and that pixel's real colour, so
// an unused slot never gives a wrong one.
constexpr quint64 fullKey = ~quint64(0);

// A colour, or (`pending` from 0 on) the place among the pixels being
// converted of the one that will give it.
struct Slot {
    quint64 key;
    quint16 rgb[3];
    qint16 pending;
};

struct Kept {
    quint64 owner = 0; // no conversion's id
    std::array<Slot, size_t(1) << slotBits> slots;
};

// The samples' bytes as they lie; fewer than four samples leave the top
// ones clear, never making fullKey.
template <int Channels>
quint64 keyOf(const quint16* samples)
{
    quint64 key = 0;
    std::memcpy(&key, samples, sizeof(quint16) * Channels);
    return key;
}

size_t slotOf(quint64 key)
{
    return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
}

void reset(Kept& kept, quint64 id, const RecentColours::Convert& convert)
{
    const quint16 full[4] = {65535, 65535, 65535, 65535};
    Slot first{fullKey, {}, -1};
    convert(full, first.rgb, 1);
    kept.slots.fill(first);
    kept.owner = id;
}

template <int Channels>
void convertRuns(Kept& kept, const quint16* in, quint16* out, int count, const RecentColours::Convert& convert)
{
    constexpr int channels = Channels;
    // Pixels not met lately, and later ones of the same samples in the same
    // run, which take the colour the first of them is converted to.
    int missed[run];
    quint16 missedSamples[run * 4];
    quint16 converted[run * 3];
    int waiting[run];
    int waitingFor[run];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        const quint16* samples = in + qsizetype(done) * channels;
        quint16* rgb = out + qsizetype(done) * 3;
        int misses = 0, waits = 0;
        for (int x = 0; x < n; ++x) {
            const quint16* pixel = samples + x * channels;
            const quint64 key = keyOf<Channels>(pixel);
            Slot& slot = kept.slots[slotOf(key)];
            if (slot.key != key) {
                slot.key = key;
                slot.pending = qint16(misses);
                std::memcpy(missedSamples + misses * channels, pixel, sizeof(quint16) * size_t(channels));
                missed[misses++] = x;
            } else if (slot.pending >= 0) {
                waiting[waits] = x;
                waitingFor[waits++] = slot.pending;
            } else {
                std::memcpy(rgb + x * 3, slot.rgb, sizeof slot.rgb);
            }
        }
        if (misses == 0)
            continue;
        convert(missedSamples, converted, misses);
        for (int i = 0; i < misses; ++i) {
            std::memcpy(rgb + missed[i] * 3, converted + i * 3, sizeof(quint16) * 3);
            // Kept unless a later pixel of other samples took the slot (it
            // is among the missed, and fills it in its turn).
            Slot& slot = kept.slots[slotOf(keyOf<Channels>(missedSamples + i * channels))];
            if (slot.pending == i) {
                std::memcpy(slot.rgb, converted + i * 3, sizeof slot.rgb);
                slot.pending = -1;
            }
        }
        for (int w = 0; w < waits; ++w)
            std::memcpy(rgb + waiting[w] * 3, converted + waitingFor[w] * 3, sizeof(quint16) * 3);
    }
}

} // namespace

namespace RecentColours {

quint64 newId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

void convert(quint64 id, int channels, const quint16* in, quint16* out, int count, const Convert& convert)
{
    thread_local Kept kept;
    if (kept.owner != id)
        reset(kept, id, convert);
    switch (channels) {
    case 1:
        return convertRuns<1>(kept, in, out, count, convert);
    case 2:
        return convertRuns<2>(kept, in, out, count, convert);
    case 3:
        return convertRuns<3>(kept, in, out, count, convert);
    default:
        return convertRuns<4>(kept, in, out, count, convert);
    }
}

} // namespace RecentColours
