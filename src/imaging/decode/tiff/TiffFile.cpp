#include "imaging/decode/tiff/TiffFile.h"

#include "core/SourceBounds.h"
#include "imaging/base/ImageSize.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/exif/TiffTags.h"
#include "imaging/decode/tiff/TiffBlockWork.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// The most one allocation of libtiff may ask for: what the decode open on
// this thread has left for allocations, or the decode bound outside one.
tmsize_t allocationCap()
{
    const DecodeWork* work = DecodeWork::current();
    if (!work)
        return tmsize_t(ImageSize::decodeMemoryLimit);
    using Kind = DecodeWork::Kind;
    return tmsize_t(std::max<qint64>(1, work->bound(Kind::allocatedBytes) - work->spent(Kind::allocatedBytes)));
}

// Whether decoding `blocks` blocks stays within the work a picture of
// `pixels` may take: every block is decoded, whatever is shown.
bool isAffordable(qint64 blocks, qint64 pixels)
{
    return blocks <= DecodeWork::Bounds::forPicture(pixels)[DecodeWork::Kind::inflatedBytes] / TiffBlockWork::blockCost;
}

// Whether the first directory, read by our own walk before libtiff reads
// every block's offset and byte count, declares no more blocks than a
// picture of its size may decode; true when it says too little to tell.
bool declaresAffordableBlocks(const std::optional<TiffTags::Directory>& directory)
{
    const auto number = [&](quint16 tag) -> std::optional<quint64> {
        const auto field = directory ? directory->find(tag) : std::nullopt;
        return field ? field->number() : std::nullopt;
    };
    const auto width = number(TIFFTAG_IMAGEWIDTH), height = number(TIFFTAG_IMAGELENGTH);
    if (!width || !height || *width == 0 || *height == 0 || *width > quint64(SourceBounds::maxSourceSide)
        || *height > quint64(SourceBounds::maxSourceSide))
        return true;
    const auto up = [](quint64 n, quint64 d) { return (n + d - 1) / d; };
    const auto tileWidth = number(TIFFTAG_TILEWIDTH), tileLength = number(TIFFTAG_TILELENGTH);
    const auto rows = number(TIFFTAG_ROWSPERSTRIP);
    quint64 blocks = 1;
    if (tileWidth && tileLength && *tileWidth > 0 && *tileLength > 0)
        blocks = up(*width, *tileWidth) * up(*height, *tileLength);
    else if (rows && *rows > 0)
        blocks = up(*height, *rows);
    const auto planar = number(TIFFTAG_PLANARCONFIG), samples = number(TIFFTAG_SAMPLESPERPIXEL);
    if (planar == quint64(PLANARCONFIG_SEPARATE) && samples)
        blocks *= std::min<quint64>(*samples, 0xFFFF);
    return isAffordable(qint64(blocks), qint64(*width * *height));
}

// Whether any two of `blocks` (offset, byte count) share a byte.
bool overlap(std::vector<std::pair<quint64, quint64>> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].first < blocks[i - 1].first + blocks[i - 1].second)
            return true;
    return false;
}

} // namespace

TiffFile::TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping)
    : TiffFile(mapping,
               mapping ? TiffTags::Directory::first(QByteArrayView(mapping->data(), mapping->size())) : std::nullopt)
{
}

TiffFile::TiffFile(std::shared_ptr<const RegularFile::Mapping> mapping, std::optional<TiffTags::Directory> directory)
    : mapping_(std::move(mapping)), directory_(std::move(directory))
{
    if (!mapping_)
        return;
    source_ = {mapping_->data(), mapping_->size()};
    // libtiff reads every block's offset and byte count as it opens a file.
    if (!declaresAffordableBlocks(directory_))
        return;
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                    TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), allocationCap());
    tiff_ = TIFFClientOpenExt("photo", "r", &source_, readBytes, writeNothing, seek, closeNothing, sizeOf,
                              mapped, unmapNothing, options.get());
}

TiffFile::TiffFile(const TiffFile& other) : TiffFile(other, other.jpegColourMode()) {}

TiffFile::TiffFile(const TiffFile& other, int jpegColourMode) : TiffFile(other.mapping_, other.directory_)
{
    if (tiff_ && jpegColourMode != 0)
        TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, jpegColourMode);
}

int TiffFile::jpegColourMode() const
{
    int colourMode = 0;
    return tiff_ && TIFFGetField(tiff_, TIFFTAG_JPEGCOLORMODE, &colourMode) ? colourMode : 0;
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

void TiffFile::mapIn(quint32 index) const
{
#ifdef MADV_POPULATE_READ
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const QByteArrayView stored = blockBytes(index);
    if (stored.isEmpty())
        return;
    const quintptr first = quintptr(stored.data()) / page * page;
    madvise(reinterpret_cast<void*>(first), size_t(quintptr(stored.data()) + quintptr(stored.size()) - first),
            MADV_POPULATE_READ);
#else
    Q_UNUSED(index);
#endif
}

qint64 TiffFile::headerBytes() const
{
    return TIFFIsBigTIFF(tiff_) ? 16 : 8;
}

// Whether `bytes` at `offset` lie in the file past its header, and hold
// `needed` bytes when the image data is not compressed.
bool TiffFile::holds(quint64 offset, quint64 bytes, quint64 needed) const
{
    const quint64 size = quint64(source_.size);
    if (bytes == 0 || offset < quint64(headerBytes()) || bytes > size || offset > size - bytes)
        return false;
    return field(TIFFTAG_COMPRESSION) != COMPRESSION_NONE || bytes >= needed;
}

// The bytes a plane of the whole image takes uncompressed.
quint64 TiffFile::planeBytes() const
{
    quint32 height = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
    return quint64(TIFFVStripSize64(tiff_, height));
}

// The bytes strip `index` (of `perPlane` a plane) takes uncompressed.
quint64 TiffFile::stripBytes(quint32 index, quint32 perPlane) const
{
    quint32 height = 0, rows = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
    const quint64 top = quint64(index % perPlane) * rows;
    const quint64 held = top < height ? std::min<quint64>(rows, height - top) : 0;
    return quint64(TIFFVStripSize64(tiff_, quint32(held)));
}

// The values of the entry holding the blocks' offsets or byte counts, as
// the file stores them (libtiff pads a short list of strip offsets with
// zeros and replaces byte counts it finds wrong with its own estimates):
// libtiff takes either tag, whichever form the image has, as some writers
// stored tiles under the strips' tags.
std::optional<std::vector<quint64>> TiffFile::blockValues(quint16 stripTag, quint16 tileTag) const
{
    if (!directory_)
        return std::nullopt;
    const bool tiled = TIFFIsTiled(tiff_);
    auto values = directory_->numbers(tiled ? tileTag : stripTag);
    return values ? values : directory_->numbers(tiled ? stripTag : tileTag);
}

quint32 TiffFile::blocks() const
{
    return TIFFIsTiled(tiff_) ? TIFFNumberOfTiles(tiff_) : TIFFNumberOfStrips(tiff_);
}

qint64 TiffFile::directoryBytes() const
{
    return qint64(blocks()) * 16;
}

bool TiffFile::isAffordable(qint64 blocksRead) const
{
    const auto size = this->size();
    return size && ::isAffordable(blocksRead, qint64(size->width()) * size->height());
}

bool TiffFile::hasBlocks(const QList<int>& planes) const
{
    TIFF* tiff = tiff_;
    const bool tiled = TIFFIsTiled(tiff);
    const quint32 blocks = this->blocks();
    const quint32 perPlane = blocks / std::max<quint32>(1, this->planes());
    if (perPlane == 0 || !isAffordable(qint64(perPlane) * planes.size()))
        return false;
    const auto offsets = blockValues(TIFFTAG_STRIPOFFSETS, TIFFTAG_TILEOFFSETS);
    const auto counts = blockValues(TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_TILEBYTECOUNTS);
    if (!offsets)
        return false;
    // libtiff splits a single uncompressed strip of each plane into strips of
    // a few rows: the one the file stores must hold them all.
    const bool split = !tiled && field(TIFFTAG_COMPRESSION) == COMPRESSION_NONE && offsets->size() == this->planes()
                       && blocks > this->planes();
    // Without byte counts libtiff opens only a strip a plane, and estimates
    // its bytes from the file's size (an uncompressed one's as its rows take).
    const bool estimated = !counts && !tiled && (perPlane == 1 || split);
    if (!counts && !estimated)
        return false;
    std::vector<std::pair<quint64, quint64>> stored;
    for (const int plane : planes) {
        if (split) {
            const size_t p = size_t(plane);
            const quint64 bytes = estimated ? planeBytes() : p < counts->size() ? (*counts)[p] : 0;
            if (!holds((*offsets)[p], bytes, planeBytes()))
                return false;
            stored.emplace_back((*offsets)[p], bytes);
            continue;
        }
        for (quint32 i = quint32(plane) * perPlane; i < quint32(plane + 1) * perPlane; ++i) {
            if (i >= offsets->size() || (counts && i >= counts->size()))
                return false;
            const quint64 offset = (*offsets)[i];
            const quint64 bytes = estimated ? TIFFGetStrileByteCount(tiff, i) : (*counts)[i];
            const quint64 needed = tiled ? quint64(TIFFTileSize64(tiff)) : stripBytes(i, perPlane);
            if (TIFFGetStrileOffset(tiff, i) != offset || TIFFGetStrileByteCount(tiff, i) != bytes
                || !holds(offset, bytes, needed))
                return false;
            stored.emplace_back(offset, bytes);
        }
    }
    return !overlap(std::move(stored));
}

QByteArrayView TiffFile::blockBytes(quint32 index) const
{
    const quint64 offset = TIFFGetStrileOffset(tiff_, index);
    const quint64 bytes = TIFFGetStrileByteCount(tiff_, index);
    const quint64 size = quint64(source_.size);
    if (bytes > size || offset > size - bytes)
        return {};
    return QByteArrayView(source_.data + offset, qsizetype(bytes));
}

quint32 TiffFile::planes() const
{
    return field(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE ? field(TIFFTAG_SAMPLESPERPIXEL) : 1;
}
