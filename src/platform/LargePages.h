#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

// Memory for large pixel buffers, backed by the kernel's large pages
// (2 MiB) where it gives them. The first touch of fresh memory faults once
// a page: for a buffer of tens of megabytes, once every 4 KiB costs about
// as much as decoding into it; once every 2 MiB costs next to nothing.
// Smaller buffers are ordinary memory.
namespace LargePages {

// At least `bytes` of uninitialised memory, aligned for large pages when
// large, on a cache line otherwise; free it with std::free. Null when the memory cannot be had.
void* allocate(size_t bytes);

// An uninitialised image of `size` and `format` on such memory, freed with
// the image; null when the memory cannot be had.
QImage image(QSize size, QImage::Format format);

// Such memory owned: freed when its owner goes.
struct Free {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Buffer = std::unique_ptr<T, Free>;

// `count` values of T (a plain type) on such memory, cleared when
// `cleared` (the kernel clears what it gives fresh, but memory given back
// and taken again holds what it held); null when the memory cannot be had.
template <typename T>
Buffer<T> buffer(size_t count, bool cleared)
{
    Buffer<T> memory(static_cast<T*>(allocate(count * sizeof(T))));
    if (memory && cleared)
        std::memset(static_cast<void*>(memory.get()), 0, count * sizeof(T));
    return memory;
}

} // namespace LargePages
