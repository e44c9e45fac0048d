#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

// The JPEG quality search under a file-size limit, apart from any encoder:
// 0.95 when it fits (or there is no limit); else the highest of 0.05 and
// seven halvings of 0.05...0.95 that fits.
namespace JpegSizeSearch {

inline constexpr double firstQuality = 0.95;
inline constexpr double lowestQuality = 0.05;
inline constexpr int rounds = 7;

// The limit in bytes for a limit in megabytes of 1,000,000 bytes; nothing
// for 0 or less, and for a limit too large to count.
std::optional<qint64> limitBytes(double maxMB);

// `encode(q)` encodes at quality q and returns the byte count (negative: no
// data); `keep()` makes the last encoding the result so far; `beforeRound()`
// runs before each search round and may throw to stop it (cancellation).
// Throws PipelineError::write or ::fileSize.
void run(std::optional<qint64> limit, const std::function<qint64(double quality)>& encode,
         const std::function<void()>& keep, const std::function<void()>& beforeRound = {});

} // namespace JpegSizeSearch

// Encodes finished exports. JPEG goes through TurboJPEG into buffers kept
// between calls, so a batch does not allocate and fault in fresh memory for
// every photo and every search round.
class ExportEncoder {
public:
    ExportEncoder();
    ~ExportEncoder();
    ExportEncoder(const ExportEncoder&) = delete;
    ExportEncoder& operator=(const ExportEncoder&) = delete;

    // Throws PipelineError::write when no data comes out.
    QByteArray png(const QImage& image);

    // The JPEG of an opaque image under `maxMB` (see JpegSizeSearch). The
    // bytes stay valid until the next call.
    QByteArrayView jpeg(const QImage& image, double maxMB, const std::function<void()>& beforeRound = {});

    // One JPEG at `quality` (0...1); empty when the encoder fails.
    QByteArrayView jpegAt(const QImage& image, double quality);

    // Gives the kept buffers back (the bytes of the last JPEG go with them).
    void release();
    qint64 retainedBytes() const;

private:
    struct Buffers;
    std::unique_ptr<Buffers> d;
};
