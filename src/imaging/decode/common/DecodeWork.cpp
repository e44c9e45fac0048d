#include "imaging/decode/common/DecodeWork.h"

#include "imaging/base/ImageSize.h"

#include <algorithm>
#include <limits>

namespace {

thread_local DecodeWork* open = nullptr;
thread_local DecodeWork::Tally lastClosed;

// Per stored pixel, and at least, whatever the picture: generous for every
// real file (a 64-bit float RGBA TIFF in one strip inflates 32 bytes a
// pixel, twice where its stream's end is checked, and libtiff holds a second
// copy of the strip to undo its predictor; a progressive JPEG passes over
// each block about ten times; a HEIF tile is padded to its coding blocks),
// and far below what the hostile files that fixed them asked for.
constexpr qint64 inflatedPerPixel = 128;
constexpr qint64 inflatedFloor = qint64(64) << 20;
constexpr qint64 scanBlocksPerTwoPixels = 1; // 32 passes over a block of every component at full resolution
constexpr qint64 scanBlocksFloor = qint64(4) << 20;
constexpr qint64 codedPerPixel = 4;
constexpr qint64 codedFloor = qint64(16) << 20;
constexpr qint64 allocatedPerPixel = 96;
constexpr qint64 allocatedFloor = qint64(64) << 20;

qint64 scaled(qint64 pixels, qint64 perPixel, qint64 floor, qint64 ceiling = std::numeric_limits<qint64>::max())
{
    const qint64 safePixels = std::clamp<qint64>(pixels, 0, qint64(1) << 40);
    return std::min(ceiling, std::max(floor, safePixels * perPixel));
}

} // namespace

DecodeWork::Bounds DecodeWork::Bounds::forPicture(qint64 pixels)
{
    Bounds bounds;
    bounds.limit[size_t(Kind::inflatedBytes)] = scaled(pixels, inflatedPerPixel, inflatedFloor);
    bounds.limit[size_t(Kind::scanBlocks)] =
        std::max(scanBlocksFloor, std::clamp<qint64>(pixels, 0, qint64(1) << 40) / 2 * scanBlocksPerTwoPixels);
    bounds.limit[size_t(Kind::codedPixels)] = scaled(pixels, codedPerPixel, codedFloor);
    bounds.limit[size_t(Kind::allocatedBytes)] =
        scaled(pixels, allocatedPerPixel, allocatedFloor, ImageSize::decodeMemoryLimit);
    return bounds;
}

DecodeWork::DecodeWork(qint64 pixels) : DecodeWork(Bounds::forPicture(pixels)) {}

DecodeWork::DecodeWork(const Bounds& bounds) : bounds_(bounds) {}

bool DecodeWork::charge(Kind kind, qint64 amount)
{
    const size_t k = size_t(kind);
    amount = std::max<qint64>(amount, 0);
    const qint64 total = spent_[k].fetch_add(amount, std::memory_order_relaxed) + amount;
    if (total > bounds_.limit[k])
        exceeded_.store(true, std::memory_order_relaxed);
    return !exceeded();
}

DecodeWork::Tally DecodeWork::tally() const
{
    Tally tally;
    for (size_t k = 0; k < size_t(kindCount); ++k)
        tally.spent[k] = spent_[k].load(std::memory_order_relaxed);
    tally.exceeded = exceeded();
    return tally;
}

DecodeWork* DecodeWork::current()
{
    return open;
}

bool DecodeWork::chargeCurrent(Kind kind, qint64 amount)
{
    return open == nullptr || open->charge(kind, amount);
}

DecodeWork::Tally DecodeWork::lastOnThisThread()
{
    return lastClosed;
}

DecodeWork::Scope::Scope(DecodeWork* work) : work_(work), outer_(open)
{
    open = work;
}

DecodeWork::Scope::~Scope()
{
    open = outer_;
    if (work_ && work_ != outer_)
        lastClosed = work_->tally();
}
