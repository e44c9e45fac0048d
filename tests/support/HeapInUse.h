#pragma once

#include <QtGlobal>

#include <optional>

// What a test may bound instead of memory peaks: the heap bytes this process
// holds now, mapped blocks included, as the C library's allocator counts
// them. Nothing where the allocator keeps no such count (a sanitizer's own
// allocator reports none), so that a test skips instead of passing on zeros.
namespace HeapInUse {

std::optional<qint64> bytes();

} // namespace HeapInUse
