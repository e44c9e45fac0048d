#pragma once

#include "platform/LargePages.h"

#include <QImage>
#include <QSize>

// Pixel memory a decoder keeps from one call to the next, so a batch
// decodes into pages that are already mapped instead of faulting in fresh
// ones for every photo (the kernel's first touch of a large buffer costs
// about as much as decoding into it). The image handed out is a view on the
// kept memory, valid until the next request or `release`. Not thread-safe:
// one owner at a time. 32-bit formats only.
class DecodeBuffers {
public:
    // An uninitialised image of `size` and `format` on the kept memory,
    // grown when too small; null when the memory cannot be had.
    QImage image(QSize size, QImage::Format format);

    // Gives all kept memory back.
    void release();

    qint64 retainedBytes() const;

private:
    LargePages::Buffer<uchar> data_;
    qint64 capacity_ = 0;
};
