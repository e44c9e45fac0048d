#include "imaging/decode/tiff/TiffBlocks.h"

#include "imaging/base/ParallelStrips.h"
#include "imaging/decode/common/DecodeWork.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::atomic<int> laneLimit{0}; // none

// What a handle of its own costs besides its blocks: the offset and byte
// count of every block, which libtiff reads whole, and its decoder's tables
// (LZW's codes, deflate's window).
constexpr qint64 blockEntryBytes = 16;
constexpr qint64 decoderBytes = qint64(256) << 10;

// What the lanes may hold together, about what a band of samples holds: a
// file of large blocks (a whole image in a few strips), or of so many tiny
// ones that a handle's directory is large, is read in fewer lanes, or in turn.
constexpr qint64 lanesBytes = qint64(16) << 20;

} // namespace

struct TiffBlocks::Lane {
    std::unique_ptr<TiffFile> file; // none: the caller's
    // A block's bytes, in large pages where a block is megabytes, cleared
    // once: a damaged block libtiff decodes only in part leaves zeros, not
    // what the memory held before.
    LargePages::Buffer<uint8_t> data;
    qint64 index = -1; // the block `data` holds; none
};

TiffBlocks::TiffBlocks(const TiffFile& tiff, qint64 blockBytes, int planes, int perBand, bool shared)
    : tiff_(&tiff), blockBytes_(blockBytes)
{
    TIFF* file = tiff.get();
    const qint64 blocks = TIFFIsTiled(file) ? qint64(TIFFNumberOfTiles(file)) : qint64(TIFFNumberOfStrips(file));
    handleBytes_ = blocks * blockEntryBytes + decoderBytes;
    const int limit = laneLimit;
    const qint64 affordable = lanesBytes / (blockBytes + handleBytes_);
    if (!shared)
        lanes_ = int(std::max<qint64>(1, std::min<qint64>({ParallelStrips::workers(), perBand, affordable,
                                                            limit > 0 ? limit : perBand})));
    // In turn, a block of each plane is kept for the bands that share it.
    for (int i = 0; i < (lanes_ == 1 ? planes : lanes_); ++i)
        kept_.push_back(std::make_unique<Lane>());
}

TiffBlocks::~TiffBlocks() = default;
TiffBlocks::TiffBlocks(TiffBlocks&&) noexcept = default;
TiffBlocks& TiffBlocks::operator=(TiffBlocks&&) noexcept = default;

void TiffBlocks::limitLanes(int lanes)
{
    laneLimit = std::max(0, lanes);
}

qint64 TiffBlocks::heldBytes() const
{
    return lanes_ == 1 ? qint64(kept_.size()) * blockBytes_ : lanes_ * (blockBytes_ + handleBytes_);
}

bool TiffBlocks::read(const std::vector<Place>& places, const Decode& decode, const Use& use)
{
    const bool read = lanes_ == 1 ? readInTurn(places, decode, use) : readInLanes(places, decode, use);
    releaseStored(places);
    return read;
}

// The stored bytes of `places`, read once, leave memory: runs of blocks
// stored one after another go together.
void TiffBlocks::releaseStored(const std::vector<Place>& places) const
{
    TIFF* tiff = tiff_->get();
    std::vector<std::pair<quint64, quint64>> stored; // from, end
    for (const Place& place : places) {
        const quint64 offset = TIFFGetStrileOffset(tiff, place.index);
        stored.emplace_back(offset, offset + TIFFGetStrileByteCount(tiff, place.index));
    }
    std::sort(stored.begin(), stored.end());
    for (size_t i = 0; i < stored.size();) {
        auto [from, end] = stored[i];
        for (++i; i < stored.size() && stored[i].first <= end; ++i)
            end = std::max(end, stored[i].second);
        if (end > from)
            tiff_->release(from, end - from);
    }
}

bool TiffBlocks::readInTurn(const std::vector<Place>& places, const Decode& decode, const Use& use)
{
    for (const Place& place : places)
        if (!readWith(*kept_[size_t(place.plane)], *tiff_, place, decode, use))
            return false;
    return true;
}

// The places cut into at most as many runs as there are lanes, so each run
// finds a lane free; the lane's handle is opened on first use, on its thread.
bool TiffBlocks::readInLanes(const std::vector<Place>& places, const Decode& decode, const Use& use)
{
    // Read here, on the caller's thread, whose handle no other may touch;
    // the decode's budget goes with the lanes, so their charges count.
    const int jpegColourMode = tiff_->jpegColourMode();
    DecodeWork* const budget = DecodeWork::current();
    std::mutex mutex;
    std::vector<Lane*> free;
    for (const auto& lane : kept_)
        free.push_back(lane.get());
    std::atomic<bool> failed{false};
    const int count = int(places.size());
    ParallelStrips::run(
        count,
        [&](int begin, int end) {
            const DecodeWork::Scope scope(budget);
            Lane* lane = nullptr;
            {
                const std::lock_guard lock(mutex);
                lane = free.back();
                free.pop_back();
            }
            if (!lane->file)
                lane->file = std::make_unique<TiffFile>(*tiff_, jpegColourMode);
            for (int i = begin; i < end && !failed; ++i)
                if (!lane->file->get() || !readWith(*lane, *lane->file, places[size_t(i)], decode, use))
                    failed = true;
            const std::lock_guard lock(mutex);
            free.push_back(lane);
        },
        (count + lanes_ - 1) / lanes_);
    return !failed;
}

// The block at `place`, decoded unless `lane` holds it already, handed to `use`.
bool TiffBlocks::readWith(Lane& lane, const TiffFile& file, const Place& place, const Decode& decode, const Use& use)
{
    // A block decoded where the caller put it is not kept here: each read decodes it.
    if (blockBytes_ == 0 || lane.index != qint64(place.index)) {
        lane.index = -1;
        if (blockBytes_ > 0 && !lane.data)
            lane.data = LargePages::buffer<uint8_t>(size_t(blockBytes_), true);
        if ((blockBytes_ > 0 && !lane.data) || !decode(file, place, lane.data.get()))
            return false;
        lane.index = place.index;
    }
    use(place, lane.data.get());
    return true;
}
