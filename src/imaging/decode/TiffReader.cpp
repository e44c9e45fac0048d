#include "imaging/decode/TiffReader.h"

#include "core/SourceBounds.h"
#include "imaging/decode/ImageSize.h"
#include "imaging/render/ImageResampler.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using ColourConversion::Samples;

constexpr int cmykChannels = 4;

// The mapped file as libtiff's client I/O sees it: reads never pass its end.
struct Source {
    const uchar* data;
    qint64 size;
    qint64 at = 0;
};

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

// A damaged file is an ordinary case here, not worth a line on stderr.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The file opened by libtiff; holds the mapping as long as libtiff reads it.
class Opened {
public:
    explicit Opened(const RegularFile& file) : mapping_(file.map())
    {
        if (!mapping_)
            return;
        source_ = {mapping_->data(), mapping_->size()};
        const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                        TIFFOpenOptionsFree);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(ImageSize::decodeMemoryLimit));
        tiff_ = TIFFClientOpenExt("photo", "r", &source_, readBytes, writeNothing, seek, closeNothing, sizeOf, mapped,
                                  unmapNothing, options.get());
    }
    ~Opened()
    {
        if (tiff_)
            TIFFClose(tiff_);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    TIFF* get() const { return tiff_; }
    // A 16-bit field, or its default; `missing` when neither exists.
    quint16 field(ttag_t tag) const
    {
        quint16 value = missing;
        return TIFFGetFieldDefaulted(tiff_, tag, &value) ? value : missing;
    }
    static constexpr quint16 missing = 0xFFFF; // no interpretation, ink set or count has this number

private:
    std::shared_ptr<const RegularFile::Mapping> mapping_;
    Source source_{nullptr, 0};
    TIFF* tiff_ = nullptr;
};

bool isCmyk(const Opened& tiff)
{
    return tiff.field(TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_SEPARATED && tiff.field(TIFFTAG_INKSET) == INKSET_CMYK
           && tiff.field(TIFFTAG_SAMPLESPERPIXEL) >= cmykChannels;
}

// The image's size, when it is within what the program takes in.
std::optional<QSize> storedSize(const Opened& tiff)
{
    quint32 width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)
        || width > quint32(SourceBounds::maxSourceSide) || height > quint32(SourceBounds::maxSourceSide))
        return std::nullopt;
    const QSize size{int(width), int(height)};
    return SourceBounds::isAcceptable(size) ? std::optional(size) : std::nullopt;
}

// The strips of an 8-bit CMYK image, read in order and handed on as rows of
// C, M, Y, K bytes.
class CmykStrips {
public:
    CmykStrips(const Opened& tiff, QSize size) : tiff_(tiff), size_(size)
    {
        rowsPerStrip_ = int(std::clamp<quint32>(rowsPerStrip(tiff), 1, quint32(size.height())));
        planar_ = tiff.field(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    }

    // The bytes reading takes besides the result; nothing when the strips
    // are not laid out as the header says.
    std::optional<qint64> workingBytes() const
    {
        const qint64 strips = (size_.height() + rowsPerStrip_ - 1) / rowsPerStrip_;
        if (qint64(TIFFNumberOfStrips(tiff_.get())) != strips * (planar_ ? cmykChannels : 1))
            return std::nullopt;
        // A strip of all four planes, and the same interleaved.
        return stripBytes() * (planar_ ? 2 : 1);
    }

    // Pushes rows [first, end) into `stream`; false when a strip is damaged.
    bool push(ImageResampler::RowStream& stream, int first, int end)
    {
        const size_t bytes = size_t(stripBytes());
        strip_.resize(bytes);
        if (planar_)
            interleaved_.resize(bytes);
        const qsizetype stride = qsizetype(size_.width()) * cmykChannels;
        for (int top = first / rowsPerStrip_ * rowsPerStrip_; top < end; top += rowsPerStrip_) {
            const int rows = std::min(rowsPerStrip_, size_.height() - top);
            const uint8_t* data = planar_ ? readPlanes(top / rowsPerStrip_, rows) : readStrip(top / rowsPerStrip_, rows);
            if (!data)
                return false;
            const int from = std::max(top, first), to = std::min(top + rows, end);
            stream.push(data + qsizetype(from - top) * stride, stride, from, to - from);
        }
        return true;
    }

private:
    static quint32 rowsPerStrip(const Opened& tiff)
    {
        quint32 rows = 0;
        return TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rows) ? rows : 0;
    }

    qint64 stripBytes() const { return qint64(rowsPerStrip_) * size_.width() * cmykChannels; }

    // The strip `index` of one plane (or the only one), `bytes` long once decoded.
    bool read(quint32 index, uint8_t* into, qint64 bytes)
    {
        return TIFFReadEncodedStrip(tiff_.get(), index, into, tmsize_t(bytes)) >= tmsize_t(bytes);
    }

    const uint8_t* readStrip(int strip, int rows)
    {
        const qint64 bytes = qint64(rows) * size_.width() * cmykChannels;
        return read(quint32(strip), strip_.data(), bytes) ? strip_.data() : nullptr;
    }

    const uint8_t* readPlanes(int strip, int rows)
    {
        const qint64 plane = qint64(rows) * size_.width();
        const quint32 stripsPerPlane = TIFFNumberOfStrips(tiff_.get()) / cmykChannels;
        for (int c = 0; c < cmykChannels; ++c)
            if (!read(quint32(c) * stripsPerPlane + quint32(strip), strip_.data() + c * plane, plane))
                return nullptr;
        for (qint64 i = 0; i < plane; ++i)
            for (int c = 0; c < cmykChannels; ++c)
                interleaved_[size_t(i * cmykChannels + c)] = strip_[size_t(c * plane + i)];
        return interleaved_.data();
    }

    const Opened& tiff_;
    QSize size_;
    int rowsPerStrip_ = 1;
    bool planar_ = false;
    std::vector<uint8_t> strip_;
    std::vector<uint8_t> interleaved_;
};

} // namespace

namespace TiffReader {

std::optional<Samples> samples(const RegularFile& file)
{
    const Opened tiff(file);
    if (!tiff.get())
        return std::nullopt;
    switch (tiff.field(TIFFTAG_PHOTOMETRIC)) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        return Samples::grey;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_YCBCR:
        return Samples::rgb;
    case PHOTOMETRIC_SEPARATED:
        return isCmyk(tiff) ? std::optional(Samples::cmyk) : std::nullopt;
    default:
        return std::nullopt;
    }
}

Outcome readCmyk(const RegularFile& file, const QRectF& region, QImage& out)
{
    const Opened tiff(file);
    if (!tiff.get())
        return Outcome::unreadable;
    const auto size = storedSize(tiff);
    if (!size)
        return Outcome::unreadable;
    if (!isCmyk(tiff) || tiff.field(TIFFTAG_SAMPLESPERPIXEL) != cmykChannels || tiff.field(TIFFTAG_BITSPERSAMPLE) != 8
        || tiff.field(TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_UINT || TIFFIsTiled(tiff.get()))
        return Outcome::notForThisReader;
    const QSize stored = *size;
    CmykStrips strips(tiff, stored);
    const auto working = strips.workingBytes();
    if (!working || *working + qint64(out.sizeInBytes()) > ImageSize::decodeMemoryLimit)
        return Outcome::unreadable;
    ImageResampler::RowStream stream(stored,
                                     QRectF(region.x() * stored.width(), region.y() * stored.height(),
                                            region.width() * stored.width(), region.height() * stored.height()),
                                     out);
    const int first = std::min(stream.firstNeededRow(), stored.height());
    const int end = std::min(stream.endNeededRow(), stored.height());
    return strips.push(stream, first, end) ? Outcome::decodedCmyk : Outcome::unreadable;
}

} // namespace TiffReader
