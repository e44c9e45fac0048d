#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <cstdlib>
#include <memory>

// Pixel memory a decoder keeps from one call to the next, so a batch
// decodes and resamples into pages that are already mapped instead of
// faulting in fresh ones for every photo (the kernel's first touch of a
// large buffer costs about as much as decoding into it). Images handed out
// are views on the kept memory, valid until the next request for the same
// slot or `release`. Not thread-safe: one owner at a time.
class DecodeBuffers {
public:
    enum class Slot { decoded, resampled };

    // An uninitialised image of `size` and `format` on the slot's memory,
    // grown when too small; null when the memory cannot be had.
    QImage image(Slot slot, QSize size, QImage::Format format);

    // Gives all kept memory back.
    void release();

    qint64 retainedBytes() const;

private:
    struct Block {
        std::unique_ptr<uchar, decltype(&std::free)> data{nullptr, &std::free};
        qint64 capacity = 0;
    };
    std::array<Block, 2> blocks_;
};
