#include "imaging/colour/CmykGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int points = CmykGrid::points;
constexpr int plane = points * points * points; // nodes a step apart along the first ink

// A node's level along each ink, the first ink first.
std::array<int, 4> levelsOf(int node)
{
    return {node / plane, node / (points * points) % points, node / points % points, node % points};
}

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

std::unique_ptr<const CmykGrid> CmykGrid::of(cmsHTRANSFORM unoptimised)
{
    if (!unoptimised)
        return nullptr;
    return std::unique_ptr<const CmykGrid>(new CmykGrid(unoptimised));
}

CmykGrid::CmykGrid(cmsHTRANSFORM unoptimised)
    : transform_(unoptimised),
      entries_(size_t(nodeCount) * entryValues, 0),
      nodeSampled_(size_t(nodeCount), 0)
{
}

CmykGrid::~CmykGrid()
{
    cmsDeleteTransform(transform_);
}

void CmykGrid::sample(const int32_t* offsets, int count) const
{
    const std::lock_guard lock(sampling_);
    std::vector<int> cells, nodes;
    for (int i = 0; i < count; ++i) {
        const int cell = int(uint32_t(offsets[i]) / entryValues);
        if (markOf(size_t(cell)).load(std::memory_order_relaxed) == readyMark)
            continue;
        cells.push_back(cell);
        // The cell's corners: a step further along any inks, none past full.
        const std::array<int, 4> low = levelsOf(cell);
        for (int corner = 0; corner < 16; ++corner) {
            int node = 0;
            for (int ink = 0; ink < 4; ++ink)
                node = node * points + std::min(low[size_t(ink)] + (corner >> (3 - ink) & 1), points - 1);
            if (!nodeSampled_[size_t(node)]) {
                nodeSampled_[size_t(node)] = 1;
                nodes.push_back(node);
            }
        }
    }
    sampleNodes(nodes);
    // Marked once every node is written, for readers on other threads.
    for (const int cell : cells)
        markOf(size_t(cell)).store(readyMark, std::memory_order_release);
}

void CmykGrid::sampleNodes(const std::vector<int>& nodes) const
{
    if (nodes.empty())
        return;
    std::vector<quint16> in(nodes.size() * 4), out(nodes.size() * 3);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::array<int, 4> levels = levelsOf(nodes[i]);
        for (int ink = 0; ink < 4; ++ink)
            in[i * 4 + size_t(ink)] = nodeLevel(levels[size_t(ink)]);
    }
    cmsDoTransform(transform_, in.data(), out.data(), cmsUInt32Number(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int node = nodes[i];
        quint16* rgb = out.data() + i * 3;
        if (node == 0 && !leftAsItIs(rgb))
            std::fill_n(rgb, 3, quint16(65535));
        quint16* entry = entries_.data() + size_t(node) * entryValues;
        std::copy_n(rgb, 3, entry);
        // Also the second half of the entry a step back along the first
        // ink, or of its own at full ink, which has none further.
        const int first = node / plane;
        if (first == points - 1)
            std::copy_n(rgb, 3, entry + nextC);
        if (first > 0)
            std::copy_n(rgb, 3, entry - strideC + nextC);
    }
}
