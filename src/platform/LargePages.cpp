#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr size_t largePage = size_t(2) << 20;
constexpr size_t cacheLine = 64; // rows of pixels start on one, for the vector loops

void freeImageMemory(void* memory)
{
    std::free(memory);
}

} // namespace

namespace LargePages {

void* allocate(size_t bytes)
{
    const bool large = bytes >= 2 * largePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, large ? largePage : cacheLine, std::max<size_t>(bytes, 1)) != 0)
        return nullptr;
    // Advice only: where the kernel gives no large pages, ordinary ones serve.
    if (large)
        madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

QImage image(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth == 0)
        return {};
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4; // rows on 32 bits, as Qt lays them
    if (bytesPerLine > INT32_MAX || qint64(size.height()) > INT64_MAX / bytesPerLine)
        return {};
    void* memory = allocate(size_t(bytesPerLine * size.height()));
    if (!memory)
        return {};
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), qsizetype(bytesPerLine), format,
                  freeImageMemory, memory);
}

} // namespace LargePages
