#include "imaging/decode/TiffFile.h"

#include "core/SourceBounds.h"
#include "imaging/decode/ImageSize.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Source = TiffFile::Source;

// Reads never pass the file's end.
tmsize_t readBytes(thandle_t handle, void* into, tmsize_t count)
{
    auto* source = static_cast<Source*>(handle);
    const qint64 left = std::max<qint64>(0, source->size - source->at);
    const qint64 n = std::clamp<qint64>(qint64(count), 0, left);
    if (n > 0)
        std::memcpy(into, source->data + source->at, size_t(n));
    source->at += n;
    return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    const qint64 base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
    const qint64 to = base + qint64(offset); // offsets from the current place or the end may be negative
    if (to < 0)
        return toff_t(-1);
    source->at = to;
    return toff_t(to);
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(static_cast<Source*>(handle)->size);
}

// The data is already in memory: libtiff reads strips straight from it.
int mapped(thandle_t handle, void** base, toff_t* size)
{
    auto* source = static_cast<Source*>(handle);
    *base = const_cast<uchar*>(source->data);
    *size = toff_t(source->size);
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

TiffFile::TiffFile(const RegularFile& file) : TiffFile(file.map()) {}

TiffFile::TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping) : mapping_(std::move(mapping))
{
    if (!mapping_)
        return;
    source_ = {mapping_->data(), mapping_->size()};
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                    TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(ImageSize::decodeMemoryLimit));
    tiff_ = TIFFClientOpenExt("photo", "r", &source_, readBytes, writeNothing, seek, closeNothing, sizeOf,
                              mapped, unmapNothing, options.get());
}

TiffFile::~TiffFile()
{
    if (tiff_)
        TIFFClose(tiff_);
}

quint16 TiffFile::field(ttag_t tag) const
{
    quint16 value = missing;
    return TIFFGetFieldDefaulted(tiff_, tag, &value) ? value : missing;
}

std::optional<QSize> TiffFile::size() const
{
    quint32 width = 0, height = 0;
    if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height)
        || width > quint32(SourceBounds::maxSourceSide) || height > quint32(SourceBounds::maxSourceSide))
        return std::nullopt;
    const QSize size{int(width), int(height)};
    return SourceBounds::isAcceptable(size) ? std::optional(size) : std::nullopt;
}

void TiffFile::release(quint64 offset, quint64 bytes) const
{
    static const quint64 page = quint64(sysconf(_SC_PAGESIZE));
    const quint64 size = quint64(source_.size);
    const quint64 base = quint64(reinterpret_cast<quintptr>(source_.data));
    if (offset >= size)
        return;
    // The mapping starts on a page: its pages are those of the file.
    const quint64 first = (offset + page - 1) / page * page;
    const quint64 end = std::min(size, offset + std::min(bytes, size - offset)) / page * page;
    if (first < end)
        madvise(reinterpret_cast<void*>(base + first), size_t(end - first), MADV_DONTNEED);
}
