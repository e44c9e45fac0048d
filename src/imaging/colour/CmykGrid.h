#pragma once

#include <QtGlobal>

#include <lcms2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// A CMYK profile's conversion to 16-bit sRGB on the grid Little CMS makes
// of every CMYK transform it optimises: 17 points an ink, sampled from its
// own unoptimised transform, with paper white put on white as it puts it.
// A photo's inks fall in few of the grid's cells (a noisy 22-megapixel
// photo in a tenth of them), so a cell's nodes are sampled the first time a
// pixel falls in it rather than all of them before the first pixel.
class CmykGrid {
public:
    static constexpr int points = 17;
    static constexpr int nodeCount = points * points * points * points;

    // Each node's entry: its R, G, B and whether the cell it is the low
    // corner of is sampled (`readyMark`, else 0), then the R, G and B of the
    // node one step further along the first ink (itself at full ink) and a
    // value unused, so that one 128-bit read fetches a corner of both cubes
    // a pixel lies between, and one 64-bit read one corner of either.
    static constexpr int entryValues = 8;
    static constexpr int32_t nextC = 4;
    static constexpr int readyAt = 3;
    static constexpr quint16 readyMark = 0xFFFF;

    // Distances between neighbouring entries along each ink, in 16-bit
    // values: the first ink varies slowest, as Little CMS lays out its grids.
    static constexpr int32_t strideK = entryValues; // the fourth ink
    static constexpr int32_t strideY = strideK * points;
    static constexpr int32_t strideM = strideY * points;
    static constexpr int32_t strideC = strideM * points;

    // Samples `unoptimised`, a transform of 16-bit CMYK to 16-bit RGB built
    // with cmsFLAGS_NOOPTIMIZE and no cache, which the grid keeps and
    // deletes; null when it is null.
    static std::unique_ptr<const CmykGrid> of(cmsHTRANSFORM unoptimised);
    ~CmykGrid();
    CmykGrid(const CmykGrid&) = delete;
    CmykGrid& operator=(const CmykGrid&) = delete;

    const quint16* entries() const { return entries_.data(); }

    // Makes sure the cells whose low corners' entries are at `offsets`
    // (`count` of them, in values from entries()) are sampled, so their
    // entries may be read; cheap once they are. Safe on several threads.
    void needs(const int32_t* offsets, int count) const
    {
        bool ready = true;
        for (int i = 0; i < count; ++i)
            ready &= markOf(uint32_t(offsets[i]) / entryValues).load(std::memory_order_acquire) == readyMark;
        if (!ready)
            sample(offsets, count);
    }

    // Samples those of the cells not sampled yet: for a caller that saw a
    // low corner's entry without its `readyMark`.
    void sample(const int32_t* offsets, int count) const;

private:
    explicit CmykGrid(cmsHTRANSFORM unoptimised);
    void sampleNodes(const std::vector<int>& nodes) const;
    // The ready mark in the entry of the cell whose low corner is `cell`.
    std::atomic_ref<quint16> markOf(size_t cell) const
    {
        return std::atomic_ref<quint16>(entries_[cell * entryValues + readyAt]);
    }

    cmsHTRANSFORM transform_;
    // Written only under `sampling_`, and read where a cell is ready.
    mutable std::vector<quint16> entries_;
    mutable std::vector<quint8> nodeSampled_;
    mutable std::mutex sampling_;
};
