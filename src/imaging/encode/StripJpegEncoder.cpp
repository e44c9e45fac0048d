#include "imaging/encode/StripJpegEncoder.h"

#include "imaging/base/ParallelStrips.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

JpegBuffer::~JpegBuffer()
{
    tjFree(data);
}

void JpegBuffer::swapWith(JpegBuffer& other) noexcept
{
    std::swap(data, other.data);
    std::swap(capacity, other.capacity);
    std::swap(size, other.size);
}

void JpegBuffer::release()
{
    tjFree(data);
    data = nullptr;
    capacity = size = 0;
}

bool JpegBuffer::reserve(unsigned long bytes)
{
    if (capacity >= bytes)
        return true;
    release();
    if (bytes > unsigned(INT_MAX))
        return false;
    data = tjAlloc(int(bytes));
    capacity = data ? bytes : 0;
    return data != nullptr;
}

namespace {

// Bytes of a QImage::Format_RGB32 pixel in memory order.
constexpr int rgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
// 4:2:0 codes 16 x 16 pixels a unit (MCU).
constexpr int mcuSide = 16;
// A restart interval counts MCUs in 16 bits.
constexpr int maxRestartInterval = 65535;
constexpr int maxFrameSide = 65535;
// Fewer rows than this a strip are not worth a thread.
constexpr int minimumStripMcuRows = 8;

// Where one encoded strip's parts lie.
struct Layout {
    size_t scanHeader; // the SOS marker
    size_t entropy;    // the coded data right after the SOS segment
    size_t entropyEnd; // the EOI marker
    size_t height;     // the two bytes of the frame's height in SOF0
};

int be16(const uint8_t* at)
{
    return (at[0] << 8) | at[1];
}

// The layout of a baseline file as TurboJPEG writes it; nothing for any
// other kind (progressive, arithmetic or restart intervals asked for through
// TurboJPEG's environment variables), which is then encoded whole.
std::optional<Layout> layoutOf(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[size - 2] != 0xFF || data[size - 1] != 0xD9)
        return std::nullopt;
    std::optional<size_t> height;
    for (size_t at = 2; at + 4 <= size;) {
        const uint8_t marker = data[at + 1];
        const size_t length = size_t(be16(data + at + 2));
        if (data[at] != 0xFF || length < 2 || at + 2 + length > size - 2)
            return std::nullopt;
        if (marker == 0xC0 && length >= 8)
            height = at + 5;
        else if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                 || marker == 0xDD)
            return std::nullopt;
        if (marker == 0xDA)
            return height ? std::optional(Layout{at, at + 2 + length, size - 2, *height}) : std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// Where the JFIF header segment (APP0), which must come first, ends.
size_t afterJfif(const uint8_t* data, size_t size)
{
    if (size >= 6 && data[2] == 0xFF && data[3] == 0xE0)
        return std::min(size, 4 + size_t(be16(data + 4)));
    return 2;
}

// One APP2 segment holding the whole profile; empty when it does not fit in one.
QByteArray profileSegment(const QByteArray& icc)
{
    constexpr qsizetype header = 2 + 12 + 2; // length, "ICC_PROFILE\0", chunk 1 of 1
    if (icc.isEmpty() || icc.size() + header > 65535)
        return {};
    const qsizetype length = header + icc.size();
    QByteArray segment("\xFF\xE2", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append("ICC_PROFILE", 12).append(char(1)).append(char(1));
    return segment + icc;
}

// The strips must share every table: their headers are equal but for the
// frame's height.
bool sameHeaders(const uint8_t* a, const Layout& la, const uint8_t* b, const Layout& lb)
{
    return la.entropy == lb.entropy && la.height == lb.height && std::memcmp(a, b, la.height) == 0
           && std::memcmp(a + la.height + 2, b + lb.height + 2, la.entropy - la.height - 2) == 0;
}

} // namespace

struct StripJpegEncoder::Strips {
    struct Strip {
        tjhandle compressor = nullptr;
        JpegBuffer bytes;
        ~Strip() { tjDestroy(compressor); }
    };
    std::vector<Strip> strips;
    int count = 0; // strips of the last encode

    void resize(size_t count)
    {
        if (strips.size() < count)
            strips = std::vector<Strip>(count);
    }
};

StripJpegEncoder::StripJpegEncoder(QByteArray iccProfile)
    : profileSegment_(profileSegment(iccProfile)), d(std::make_unique<Strips>())
{
}

StripJpegEncoder::~StripJpegEncoder() = default;

int StripJpegEncoder::stripHeight(int width, int height)
{
    const int mcuColumns = (width + mcuSide - 1) / mcuSide;
    const int mcuRows = (height + mcuSide - 1) / mcuSide;
    // A frame's sides count in 16 bits too: a taller image is left to the
    // encoder whole, which refuses it, rather than joined under a wrong height.
    if (mcuColumns <= 0 || mcuColumns > maxRestartInterval || height > maxFrameSide)
        return height;
    // Two strips a core even out strips that cost more than others.
    const int wanted = std::min(ParallelStrips::workers() * 2, mcuRows / minimumStripMcuRows);
    if (wanted <= 1)
        return height;
    const int rows = std::min((mcuRows + wanted - 1) / wanted, maxRestartInterval / mcuColumns);
    return rows * mcuSide >= height ? height : rows * mcuSide;
}

bool StripJpegEncoder::encode(const QImage& image, int quality, JpegBuffer& out)
{
    const int rows = stripHeight(image.width(), image.height());
    if (rows < image.height() && encodeStrips(image, quality, rows) && join(image, rows, out))
        return true;
    d->resize(1);
    d->count = 1;
    if (!compress(d->strips[0].compressor, image, 0, image.height(), quality, d->strips[0].bytes))
        return false;
    // A form the joiner does not take (asked for through TurboJPEG's
    // environment) goes out as encoded, untagged.
    if (!join(image, image.height(), out))
        out.swapWith(d->strips[0].bytes);
    return true;
}

bool StripJpegEncoder::compress(tjhandle& compressor, const QImage& image, int top, int height, int quality,
                                JpegBuffer& bytes)
{
    const unsigned long bound = tjBufSize(image.width(), height, TJSAMP_420);
    if (!compressor)
        compressor = tjInitCompress();
    if (!compressor || bound == static_cast<unsigned long>(-1) || !bytes.reserve(bound))
        return false;
    bytes.size = bytes.capacity;
    return tjCompress2(compressor, image.constScanLine(top), image.width(), int(image.bytesPerLine()), height,
                       rgb32PixelFormat, &bytes.data, &bytes.size, TJSAMP_420, quality, TJFLAG_NOREALLOC)
           == 0;
}

bool StripJpegEncoder::encodeStrips(const QImage& image, int quality, int rows)
{
    const int count = (image.height() + rows - 1) / rows;
    d->resize(size_t(count));
    d->count = count;
    std::atomic<bool> failed = false;
    ParallelStrips::run(
        count,
        [&](int begin, int end) {
            for (int i = begin; i < end && !failed; ++i) {
                Strips::Strip& strip = d->strips[size_t(i)];
                if (!compress(strip.compressor, image, i * rows, std::min(rows, image.height() - i * rows), quality,
                              strip.bytes))
                    failed = true;
            }
        },
        1);
    return !failed;
}

bool StripJpegEncoder::join(const QImage& image, int rows, JpegBuffer& out)
{
    const bool restarts = d->count > 1;
    const size_t profile = size_t(profileSegment_.size());
    std::vector<Layout> layouts;
    unsigned long total = (restarts ? 6 : 0) + 2 + profile; // the restart interval's segment, EOI, the profile
    for (int i = 0; i < d->count; ++i) {
        const JpegBuffer& bytes = d->strips[size_t(i)].bytes;
        const auto layout = layoutOf(bytes.data, bytes.size);
        if (!layout || (i > 0 && !sameHeaders(d->strips[0].bytes.data, layouts[0], bytes.data, *layout)))
            return false;
        layouts.push_back(*layout);
        total += i == 0 ? layout->entropyEnd : layout->entropyEnd - layout->entropy + 2;
    }
    if (!out.reserve(total))
        return false;

    // The first strip's headers with the profile, the whole height and the
    // interval, then each strip's coded data after a restart marker.
    const JpegBuffer& first = d->strips[0].bytes;
    const Layout& head = layouts[0];
    const size_t jfifEnd = std::min(afterJfif(first.data, first.size), head.height);
    uint8_t* at = out.data;
    const auto put = [&at](const void* from, size_t bytes) {
        std::memcpy(at, from, bytes);
        at += bytes;
    };
    put(first.data, jfifEnd);
    put(profileSegment_.constData(), profile);
    put(first.data + jfifEnd, head.scanHeader - jfifEnd);
    out.data[head.height + profile] = uint8_t(image.height() >> 8);
    out.data[head.height + profile + 1] = uint8_t(image.height());
    if (restarts) {
        const int interval = (rows / mcuSide) * ((image.width() + mcuSide - 1) / mcuSide);
        const uint8_t restartInterval[] = {0xFF, 0xDD, 0x00, 0x04, uint8_t(interval >> 8), uint8_t(interval)};
        put(restartInterval, sizeof restartInterval);
    }
    put(first.data + head.scanHeader, head.entropyEnd - head.scanHeader);
    for (int i = 1; i < d->count; ++i) {
        const uint8_t restart[] = {0xFF, uint8_t(0xD0 + ((i - 1) & 7))};
        put(restart, sizeof restart);
        const Layout& layout = layouts[size_t(i)];
        put(d->strips[size_t(i)].bytes.data + layout.entropy, layout.entropyEnd - layout.entropy);
    }
    const uint8_t end[] = {0xFF, 0xD9};
    put(end, sizeof end);
    out.size = static_cast<unsigned long>(at - out.data);
    return true;
}

void StripJpegEncoder::release()
{
    d->strips.clear();
}

qint64 StripJpegEncoder::retainedBytes() const
{
    qint64 bytes = 0;
    for (const Strips::Strip& strip : d->strips)
        bytes += qint64(strip.bytes.capacity);
    return bytes;
}
