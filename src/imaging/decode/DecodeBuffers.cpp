#include "imaging/decode/DecodeBuffers.h"

#include "platform/LargePages.h"

#include <cstdint>

QImage DecodeBuffers::image(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qint64 bytesPerLine = qint64(size.width()) * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytesPerLine > INT32_MAX)
        return {};
    if (capacity_ < bytes) {
        release(); // the old block goes before the new one comes
        data_ = LargePages::buffer<uchar>(size_t(bytes), false);
        if (!data_)
            return {};
        capacity_ = bytes;
    }
    return QImage(data_.get(), size.width(), size.height(), qsizetype(bytesPerLine), format);
}

void DecodeBuffers::release()
{
    data_.reset();
    capacity_ = 0;
}

qint64 DecodeBuffers::retainedBytes() const
{
    return capacity_;
}
