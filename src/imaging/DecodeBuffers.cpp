/*
 * Keeps one growable, 64-byte-aligned block per slot and hands out QImages that point into that
 * block without owning it.
 */
#include "imaging/DecodeBuffers.h"

#include <cstdint>

QImage DecodeBuffers::image(Slot slot, QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    // Sized at 4 bytes per pixel whatever format is asked for, so any format of up to 32 bits per
    // pixel fits.
    const qint64 bytesPerLine = qint64(size.width()) * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytesPerLine > INT32_MAX)
        return {};
    Block& block = blocks_[size_t(slot)];
    if (block.capacity < bytes) {
        // Freeing first keeps peak use at a single block per slot while it grows.
        block.data.reset(); // the old block goes before the new one comes
        block.capacity = 0;
        // The size is rounded up to a multiple of the 64-byte alignment, for example 100 bytes
        // becomes 128.
        block.data.reset(static_cast<uchar*>(std::aligned_alloc(64, size_t((bytes + 63) / 64 * 64))));
        if (!block.data)
            return {};
        block.capacity = bytes;
    }
    return QImage(block.data.get(), size.width(), size.height(), qsizetype(bytesPerLine), format);
}

void DecodeBuffers::release()
{
    for (Block& block : blocks_) {
        block.data.reset();
        block.capacity = 0;
    }
}

qint64 DecodeBuffers::retainedBytes() const
{
    return blocks_[0].capacity + blocks_[1].capacity;
}
