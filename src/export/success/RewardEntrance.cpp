/*
 * Computes a thumbnail's target appearance, its timing and the in-between states as plain values;
 * RewardThumbnail stores these and interpolates between them.
 */
#include "export/success/RewardEntrance.h"

#include <algorithm>
#include <cmath>

RewardEntrance::Appearance RewardEntrance::appearance() const
{
    if (active)
        return {};
    if (reduced)
        return {0, {}, 0, 1};
    // Neighbours tilt in opposite directions.
    return {0, {0, 36}, (index & 1) ? -4.0 : 4.0, 0.92};
}

Motion RewardEntrance::motion() const
{
    return reduced ? Motion::easeInOut(0.2) : Motion::spring(0.55, 0.72);
}

int RewardEntrance::delayMs() const
{
    // Staggers arrivals by index: index 1 waits lround(0.22·1000) = 220 ms and index 2 waits 290
    // ms.
    return reduced ? 0 : int(std::lround((0.15 + 0.07 * index) * 1000));
}

RewardEntrance::Appearance RewardEntrance::blend(const Appearance& from, const Appearance& to, double t)
{
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {std::clamp(mix(from.opacity, to.opacity), 0.0, 1.0), from.offset + (to.offset - from.offset) * t,
            mix(from.rotation, to.rotation), mix(from.scale, to.scale)};
}
