#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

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

} // namespace LargePages
