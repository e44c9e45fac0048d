#include "imaging/decode/tiff/TiffBlockWork.h"

#include "imaging/decode/common/DecodeWork.h"

#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Kind = DecodeWork::Kind;

// What a deflate stream may give past a whole block before its end: writers
// pad a stream's last block a little, never by more than this.
constexpr qint64 tailBytes = qint64(64) << 10;
constexpr size_t inflateChunk = size_t(1) << 16;

// Whether a decoded block's stored bytes may have been cut short without
// its decoder noticing: a deflate stream ending in zeros, where a whole one
// ends in its checksum.
bool mayEndInZeros(QByteArrayView stored, quint16 compression)
{
    if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE)
        return false;
    constexpr qsizetype checksum = 4;
    return stored.size() < checksum
           || std::all_of(stored.end() - checksum, stored.end(), [](char c) { return c == 0; });
}

// Whether `stored` is a zlib stream that ends, checksum and all, once it
// has given at least `bytes` bytes and at most `most`; what it inflates is
// charged as it goes.
bool isWholeStream(QByteArrayView stored, qint64 bytes, qint64 most)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    stream.avail_in = uInt(std::min<qsizetype>(stored.size(), std::numeric_limits<uInt>::max()));
    std::vector<Bytef> scratch(inflateChunk);
    int state = Z_OK;
    bool withinBudget = true;
    while (state == Z_OK && withinBudget && qint64(stream.total_out) <= most) {
        stream.next_out = scratch.data();
        stream.avail_out = uInt(scratch.size());
        state = inflate(&stream, Z_NO_FLUSH);
        withinBudget = DecodeWork::chargeCurrent(Kind::inflatedBytes, qint64(scratch.size() - stream.avail_out));
    }
    const qint64 total = qint64(stream.total_out);
    const bool whole = withinBudget && state == Z_STREAM_END && total >= bytes && total <= most;
    inflateEnd(&stream);
    return whole;
}

// A component of a JPEG frame: its id and sampling factors.
struct Component {
    uchar id;
    int h;
    int v;
};

struct Frame {
    qint64 width = 0;
    qint64 height = 0;
    int hMax = 1;
    int vMax = 1;
    std::vector<Component> components;

    // The blocks a scan of `ids` passes over: a component alone by its own
    // size, several by their MCUs.
    qint64 scanBlocks(const std::vector<uchar>& ids) const
    {
        const auto up = [](qint64 n, qint64 d) { return (n + d - 1) / d; };
        qint64 perMcu = 0, alone = 0;
        for (const uchar id : ids)
            for (const Component& c : components)
                if (c.id == id) {
                    perMcu += qint64(c.h) * c.v;
                    alone = up(up(width * c.h, hMax), 8) * up(up(height * c.v, vMax), 8);
                }
        if (ids.size() == 1)
            return alone;
        return up(width, 8 * qint64(hMax)) * up(height, 8 * qint64(vMax)) * perMcu;
    }
};

bool isFrameMarker(uchar m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

Frame frameOf(QByteArrayView data)
{
    Frame frame;
    if (data.size() < 6)
        return frame;
    frame.height = qFromBigEndian<quint16>(data.data() + 1);
    frame.width = qFromBigEndian<quint16>(data.data() + 3);
    const int count = uchar(data[5]);
    for (int i = 0; i < count && 6 + 3 * i + 2 < data.size(); ++i) {
        const uchar sampling = uchar(data[6 + 3 * i + 1]);
        const Component c{uchar(data[6 + 3 * i]), std::max(1, sampling >> 4), std::max(1, sampling & 15)};
        frame.hMax = std::max(frame.hMax, c.h);
        frame.vMax = std::max(frame.vMax, c.v);
        frame.components.push_back(c);
    }
    return frame;
}

std::vector<uchar> scanComponents(QByteArrayView data)
{
    std::vector<uchar> ids;
    const int count = data.isEmpty() ? 0 : uchar(data[0]);
    for (int i = 0; i < count && 1 + 2 * i < data.size(); ++i)
        ids.push_back(uchar(data[1 + 2 * i]));
    return ids;
}

// Where the marker after entropy-coded data starting at `at` lies: the
// first 0xFF followed by neither a stuffed zero nor a restart marker.
qsizetype afterEntropyData(QByteArrayView stream, qsizetype at)
{
    const auto* bytes = reinterpret_cast<const uchar*>(stream.data());
    while (at + 1 < stream.size()) {
        const void* found = std::memchr(bytes + at, 0xFF, size_t(stream.size() - at - 1));
        if (!found)
            return stream.size();
        at = static_cast<const uchar*>(found) - bytes;
        const uchar next = bytes[at + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return at;
        ++at;
    }
    return stream.size();
}

} // namespace

namespace TiffBlockWork {

bool chargeDecode(const TiffFile& file, quint32 index, qint64 bytes)
{
    if (!DecodeWork::chargeCurrent(Kind::inflatedBytes, bytes + blockCost))
        return false;
    if (file.field(TIFFTAG_COMPRESSION) != COMPRESSION_JPEG)
        return true;
    return DecodeWork::chargeCurrent(Kind::scanBlocks, jpegScanBlocks(file.blockBytes(index)));
}

bool endsWhole(const TiffFile& file, quint32 index, qint64 bytes, qint64 fullBytes)
{
    const QByteArrayView stored = file.blockBytes(index);
    if (!mayEndInZeros(stored, file.field(TIFFTAG_COMPRESSION)))
        return true;
    return isWholeStream(stored, bytes, std::max(bytes, fullBytes) + tailBytes);
}

qint64 jpegScanBlocks(QByteArrayView stream)
{
    const auto* bytes = reinterpret_cast<const uchar*>(stream.data());
    Frame frame;
    bool framed = false;
    qint64 blocks = 0;
    qsizetype at = 0;
    while (at + 1 < stream.size()) {
        if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF) { // stray bytes and fill bytes before a marker
            ++at;
            continue;
        }
        const uchar marker = bytes[at + 1];
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0xD8 || marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > stream.size())
            break;
        const qsizetype length = qFromBigEndian<quint16>(bytes + at + 2);
        if (length < 2)
            break;
        const QByteArrayView data = stream.sliced(at + 4, std::min(length - 2, stream.size() - at - 4));
        at += 2 + length;
        if (isFrameMarker(marker) && !framed) {
            frame = frameOf(data);
            framed = true;
        } else if (marker == 0xDA && framed) {
            blocks += frame.scanBlocks(scanComponents(data));
            at = afterEntropyData(stream, at);
        }
    }
    return blocks;
}

} // namespace TiffBlockWork
