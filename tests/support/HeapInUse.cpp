#include "support/HeapInUse.h"

#include <malloc.h>

#include <cstdlib>

namespace {

qint64 counted()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Whether a block taken and held shows in the count.
bool counts()
{
    constexpr size_t probe = size_t(1) << 20;
    const qint64 before = counted();
    void* volatile block = std::malloc(probe);
    const bool seen = block && counted() - before >= qint64(probe);
    std::free(block);
    return seen;
}

} // namespace

namespace HeapInUse {

std::optional<qint64> bytes()
{
    static const bool measurable = counts();
    return measurable ? std::optional(counted()) : std::nullopt;
}

} // namespace HeapInUse
