/*
 * Encodes finished exports: PNG through PngEncoder, and JPEG at the highest quality that fits a
 * byte limit. JpegSizeSearch::run drives that search through callbacks and knows nothing of the
 * encoder. ExportEncoder::jpeg supplies them: it encodes into the reused `current` buffer and
 * swaps it into `best` when a size is kept. The search must call keep() straight after the encode
 * it keeps, since keep swaps whatever that encode left.
 */
#include "imaging/encode/ExportEncoder.h"

#include "imaging/base/PipelineError.h"
#include "imaging/colour/ColourProfiles.h"
#include "imaging/encode/PngEncoder.h"
#include "imaging/encode/StripJpegEncoder.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace JpegSizeSearch {

std::optional<qint64> limitBytes(double maxMB)
{
    // Written as a negation so that NaN, like 0 or less, means no limit.
    if (!(maxMB > 0))
        return std::nullopt;
    // Megabytes of 1,000,000 bytes, cut to whole bytes: 2.5 gives 2,500,000.
    const double bytes = std::trunc(maxMB * 1'000'000);
    // Just under qint64's maximum, so the cast below cannot overflow; infinity and NaN fail here
    // too.
    if (!(bytes < 9.2e18))
        return std::nullopt;
    return qint64(bytes);
}

void run(std::optional<qint64> limit, const std::function<qint64(double)>& encode, const std::function<void()>& keep,
         const std::function<void()>& beforeRound)
{
    const qint64 first = encode(firstQuality);
    if (first < 0)
        throw PipelineError(PipelineError::write);
    keep();
    if (!limit || first <= *limit)
        return;

    const qint64 lowest = encode(lowestQuality);
    if (lowest < 0 || lowest > *limit)
        throw PipelineError(PipelineError::fileSize);
    keep();
    // Throughout, `lo` fits and `hi` does not; seven halvings narrow 0.9 to about 0.007, and the
    // first round tries 0.5.
    double lo = lowestQuality;
    double hi = firstQuality;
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
    // 0.05 gives 5 and 0.95 gives 95; anything outside 0...1 is clamped to libjpeg's 1...100.
    return std::clamp(int(std::lround(quality * 100)), 1, 100);
}

} // namespace

struct ExportEncoder::Buffers {
    StripJpegEncoder encoder{ColourProfiles::srgbForExport()};
    JpegBuffer current;
    JpegBuffer best;
};

ExportEncoder::ExportEncoder() : d(std::make_unique<Buffers>()) {}

ExportEncoder::~ExportEncoder() = default;

QByteArray ExportEncoder::png(const QImage& image)
{
    QByteArray bytes = PngEncoder::encode(image);
    if (bytes.isEmpty())
        throw PipelineError(PipelineError::write);
    return bytes;
}

QByteArrayView ExportEncoder::jpegAt(const QImage& source, double quality)
{
    const QImage image = source.format() == QImage::Format_RGB32 ? source
                                                                 : source.convertToFormat(QImage::Format_RGB32);
    if (!d->encoder.encode(image, libjpegQuality(quality), d->current))
        return {};
    return QByteArrayView(d->current.data, qsizetype(d->current.size));
}

void ExportEncoder::release()
{
    d->encoder.release();
    d->current.release();
    d->best.release();
}

qint64 ExportEncoder::retainedBytes() const
{
    // Counts capacity, not size: this is the memory held between calls.
    return qint64(d->current.capacity + d->best.capacity) + d->encoder.retainedBytes();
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
        // A repeated setting leaves `current` holding some other encoding, so keep() must not swap
        // it in.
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
    return QByteArrayView(d->best.data, qsizetype(d->best.size));
}
