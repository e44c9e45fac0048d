/*
 * Encodes export images as PNG through Qt or as JPEG through TurboJPEG, and for JPEG can search
 * the quality so the file stays under a size limit. jpeg() connects JpegSizeSearch::run to jpegAt,
 * which compresses into the reusable current buffer. Whenever the search keeps a fresh result,
 * current and best swap, so best holds the last kept encoding. Both buffers persist between calls
 * until release(), and the views returned point into them.
 */
#include "imaging/ExportEncoder.h"

#include "imaging/PipelineError.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace JpegSizeSearch {

std::optional<qint64> limitBytes(double maxMB)
{
    // The negated test also rejects NaN; zero or a negative value means no limit.
    if (!(maxMB > 0))
        return std::nullopt;
    // Megabytes are decimal: 2.5 gives 2,500,000 bytes.
    const double bytes = std::trunc(maxMB * 1'000'000);
    // Rejects values too large for qint64, infinity included.
    if (!(bytes < 9.2e18))
        return std::nullopt;
    return qint64(bytes);
}

void run(std::optional<qint64> limit, const std::function<qint64(double)>& encode, const std::function<void()>& keep,
         const std::function<void()>& beforeRound)
{
    // Always encodes at firstQuality first and keeps that result; with no limit, or when it
    // already fits, that is the answer.
    const qint64 first = encode(firstQuality);
    if (first < 0)
        throw PipelineError(PipelineError::write);
    keep();
    if (!limit || first <= *limit)
        return;

    // If even lowestQuality is too big, no quality in the range can fit, so the search fails
    // rather than return an oversized file.
    const qint64 lowest = encode(lowestQuality);
    if (lowest < 0 || lowest > *limit)
        throw PipelineError(PipelineError::fileSize);
    keep();
    double lo = lowestQuality;
    double hi = firstQuality;
    // Bisects between a quality that fits (lo) and one that does not (hi). Each fitting probe is
    // kept, so the last one kept is the highest tried quality that fits.
    for (int round = 0; round < rounds; ++round) {
        if (beforeRound)
            beforeRound();
        const double q = (lo + hi) / 2;
        const qint64 size = encode(q);
        if (size < 0)
            throw PipelineError(PipelineError::write);
        if (size <= *limit) {
            keep();
            lo = q;
        } else {
            hi = q;
        }
    }
}

} // namespace JpegSizeSearch

namespace {

int libjpegQuality(double quality)
{
    // For example, 0.704 maps to 70, and any value outside the range is clamped into 1 to 100.
    return std::clamp(int(std::lround(quality * 100)), 1, 100);
}

// Bytes of a QImage::Format_RGB32 pixel in memory order.
constexpr int rgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

struct JpegBuffer {
    unsigned char* data = nullptr;
    unsigned long capacity = 0;
    unsigned long size = 0;

    JpegBuffer() = default;
    JpegBuffer(const JpegBuffer&) = delete;
    JpegBuffer& operator=(const JpegBuffer&) = delete;
    ~JpegBuffer() { tjFree(data); }

    void swapWith(JpegBuffer& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
        std::swap(size, other.size);
    }
    void release()
    {
        tjFree(data);
        data = nullptr;
        capacity = size = 0;
    }
    void reserve(unsigned long bytes)
    {
        if (capacity >= bytes)
            return;
        tjFree(data);
        // tjAlloc takes an int size, so the request is clamped to INT_MAX.
        data = tjAlloc(int(std::min<unsigned long>(bytes, INT_MAX)));
        capacity = data ? bytes : 0;
    }
};

} // namespace

struct ExportEncoder::Buffers {
    tjhandle compressor = tjInitCompress();
    JpegBuffer current;
    JpegBuffer best;
    ~Buffers() { tjDestroy(compressor); }
};

ExportEncoder::ExportEncoder() : d(std::make_unique<Buffers>()) {}

ExportEncoder::~ExportEncoder() = default;

QByteArray ExportEncoder::png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || bytes.isEmpty())
        throw PipelineError(PipelineError::write);
    return bytes;
}

QByteArrayView ExportEncoder::jpegAt(const QImage& source, double quality)
{
    // Converts to the pixel layout that rgb32PixelFormat describes; the converted copy lives only
    // for this call.
    const QImage image = source.format() == QImage::Format_RGB32 ? source
                                                                 : source.convertToFormat(QImage::Format_RGB32);
    JpegBuffer& out = d->current;
    // tjBufSize gives the worst-case JPEG size for these dimensions at 4:2:0, and reserving that
    // much lets TJFLAG_NOREALLOC compress in place.
    const unsigned long bound = tjBufSize(image.width(), image.height(), TJSAMP_420);
    out.reserve(bound);
    // An empty view signals failure, which jpeg()'s encode records as −1.
    if (!d->compressor || !out.data || bound == static_cast<unsigned long>(-1))
        return {};
    // Tells TurboJPEG how much room there is; on return the field holds the number of bytes
    // written.
    out.size = out.capacity;
    if (tjCompress2(d->compressor, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                    rgb32PixelFormat, &out.data, &out.size, TJSAMP_420, libjpegQuality(quality), TJFLAG_NOREALLOC)
        != 0)
        return {};
    // The view points into d->current and is overwritten by the next jpegAt.
    return QByteArrayView(out.data, qsizetype(out.size));
}

void ExportEncoder::release()
{
    d->current.release();
    d->best.release();
}

qint64 ExportEncoder::retainedBytes() const
{
    return qint64(d->current.capacity + d->best.capacity);
}

QByteArrayView ExportEncoder::jpeg(const QImage& image, double maxMB, const std::function<void()>& beforeRound)
{
    // Qualities that map to the same encoder setting give the same bytes:
    // late search rounds reuse the size instead of encoding again. The
    // search's order guarantees the bytes kept are then already the best.
    QHash<int, qint64> sizes;
    bool fresh = false;
    auto encode = [&](double quality) -> qint64 {
        const int setting = libjpegQuality(quality);
        // fresh records whether this encode actually wrote into current. When the setting is
        // already cached, current still holds another quality's bytes, so keep must not swap.
        fresh = !sizes.contains(setting);
        if (fresh)
            sizes.insert(setting, jpegAt(image, quality).isEmpty() ? -1 : qint64(d->current.size));
        return sizes.value(setting);
    };
    auto keep = [&] {
        if (fresh)
            d->current.swapWith(d->best);
    };
    JpegSizeSearch::run(JpegSizeSearch::limitBytes(maxMB), encode, keep, beforeRound);
    // Points into best, which stays until the next jpeg call or release.
    return QByteArrayView(d->best.data, qsizetype(d->best.size));
}
