#include "imaging/colour/EmbeddedProfile.h"

#include "imaging/colour/ColourProfiles.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <map>
#include <optional>

namespace {

// A read-only view of the mapped file that answers out-of-range reads with
// nothing, so no structure a file declares can lead a read past its end.
class Bytes {
public:
    Bytes(const uchar* data, qint64 size) : data_(data), size_(size) {}
    qint64 size() const { return size_; }
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && count <= size_ && at <= size_ - count; }
    const uchar* at(qint64 offset) const { return data_ + offset; }
    bool startsWith(qint64 at, const char* text, qint64 count) const
    {
        return has(at, count) && std::memcmp(data_ + at, text, size_t(count)) == 0;
    }
    std::optional<quint32> be32(qint64 at) const
    {
        return has(at, 4) ? std::optional(qFromBigEndian<quint32>(data_ + at)) : std::nullopt;
    }
    std::optional<quint32> le32(qint64 at) const
    {
        return has(at, 4) ? std::optional(qFromLittleEndian<quint32>(data_ + at)) : std::nullopt;
    }
    QByteArray copy(qint64 at, qint64 count) const
    {
        return has(at, count) && count <= EmbeddedProfile::maxBytes
                   ? QByteArray(reinterpret_cast<const char*>(data_ + at), count)
                   : QByteArray();
    }

private:
    const uchar* data_;
    qint64 size_;
};

// ---- JPEG: "ICC_PROFILE\0", chunk number (from 1), chunk count, data.

QByteArray jpegProfile(const Bytes& file)
{
    constexpr qint64 iccHeader = 14;
    std::map<int, QByteArray> chunks;
    int count = 0;
    qint64 at = 2;
    while (file.has(at, 4)) {
        if (*file.at(at) != 0xFF)
            return {};
        const uchar marker = *file.at(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the image data starts: headers are over
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const qint64 length = (qint64(*file.at(at + 2)) << 8) | *file.at(at + 3);
        if (length < 2 || !file.has(at + 2, length))
            break;
        if (marker == 0xE2 && length >= 2 + iccHeader && file.startsWith(at + 4, "ICC_PROFILE\0", 12)) {
            const int number = *file.at(at + 16);
            const int total = *file.at(at + 17);
            // Chunks must agree on their count and come once each.
            if (number < 1 || number > total || (count && total != count) || chunks.count(number))
                return {};
            count = total;
            chunks[number] = file.copy(at + 4 + iccHeader, length - 2 - iccHeader);
        }
        at += 2 + length;
    }
    if (count == 0 || int(chunks.size()) != count)
        return {};
    QByteArray profile;
    for (const auto& chunk : chunks)
        profile += chunk.second;
    return profile;
}

// ---- PNG: iCCP, else sRGB, else cHRM and gAMA, all before the image data.

QByteArray inflated(const uchar* data, qint64 size)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out;
    char buffer[16384];
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (out.size() > EmbeddedProfile::maxBytes)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray iccpProfile(const Bytes& file, qint64 data, qint64 length)
{
    // A name of 1 to 79 bytes, its terminating zero, the method (0: zlib).
    qint64 nameEnd = 0;
    while (nameEnd < std::min<qint64>(length, 80) && *file.at(data + nameEnd) != 0)
        ++nameEnd;
    if (nameEnd == 0 || nameEnd + 2 > length || *file.at(data + nameEnd + 1) != 0)
        return {};
    const qint64 start = nameEnd + 2;
    return inflated(file.at(data + start), length - start);
}

ColourProfiles::Primaries chrm(const Bytes& file, qint64 data)
{
    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = double(*file.be32(data + 4 * i)) / 100000.0;
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

QByteArray pngProfile(const Bytes& file)
{
    std::optional<ColourProfiles::Primaries> primaries;
    std::optional<ColourProfiles::ToneCurve> curve;
    for (qint64 at = 8; file.has(at, 12);) {
        const quint32 length = *file.be32(at);
        const qint64 data = at + 8;
        if (!file.has(data, qint64(length) + 4))
            return {};
        if (file.startsWith(at + 4, "IDAT", 4) || file.startsWith(at + 4, "IEND", 4))
            break;
        if (file.startsWith(at + 4, "iCCP", 4))
            return iccpProfile(file, data, length);
        if (file.startsWith(at + 4, "sRGB", 4))
            return {};
        if (file.startsWith(at + 4, "cHRM", 4) && length == 32)
            primaries = chrm(file, data);
        if (file.startsWith(at + 4, "gAMA", 4) && length == 4 && *file.be32(data) > 0)
            // gAMA stores the encoding exponent: the decoding one is its inverse.
            curve = ColourProfiles::ToneCurve{ColourProfiles::ToneCurve::Kind::power, 100000.0 / *file.be32(data)};
        at = data + length + 4;
    }
    if (!primaries && !curve)
        return {};
    // Either one alone leaves the other as sRGB's.
    const ColourProfiles::Primaries p = primaries.value_or(ColourProfiles::srgbPrimaries);
    const ColourProfiles::ToneCurve c = curve.value_or(ColourProfiles::ToneCurve{});
    return ColourProfiles::rgb(p, c);
}

// ---- WebP: RIFF chunks, "ICCP" in the extended format.

QByteArray webpProfile(const Bytes& file)
{
    for (qint64 at = 12; file.has(at, 8);) {
        const quint32 length = *file.le32(at + 4);
        if (file.startsWith(at, "ICCP", 4))
            return file.copy(at + 8, length);
        at += 8 + qint64(length) + (length & 1);
    }
    return {};
}

// ---- TIFF: tag 34675 of the first image's directory.

QByteArray tiffProfile(const Bytes& file)
{
    const bool little = file.startsWith(0, "II*\0", 4);
    const auto u16 = [&](qint64 at) -> std::optional<quint32> {
        if (!file.has(at, 2))
            return std::nullopt;
        return little ? qFromLittleEndian<quint16>(file.at(at)) : qFromBigEndian<quint16>(file.at(at));
    };
    const auto u32 = [&](qint64 at) { return little ? file.le32(at) : file.be32(at); };
    const auto directory = u32(4);
    const auto entries = directory ? u16(*directory) : std::nullopt;
    if (!entries)
        return {};
    for (quint32 i = 0; i < *entries; ++i) {
        const qint64 entry = qint64(*directory) + 2 + 12 * qint64(i);
        const auto tag = u16(entry), type = u16(entry + 2);
        const auto count = u32(entry + 4), offset = u32(entry + 8);
        if (!tag || !type || !count || !offset)
            return {};
        if (*tag == 34675 && (*type == 7 || *type == 1) && *count > 4)
            return file.copy(*offset, *count);
    }
    return {};
}

} // namespace

namespace EmbeddedProfile {

QByteArray of(const RegularFile& source)
{
    const auto mapping = source.map();
    if (!mapping)
        return {};
    const Bytes file(mapping->data(), mapping->size());
    if (file.startsWith(0, "\xFF\xD8", 2))
        return jpegProfile(file);
    if (file.startsWith(0, "\x89PNG\r\n\x1a\n", 8))
        return pngProfile(file);
    if (file.startsWith(0, "RIFF", 4) && file.startsWith(8, "WEBP", 4))
        return webpProfile(file);
    if (file.startsWith(0, "II*\0", 4) || file.startsWith(0, "MM\0*", 4))
        return tiffProfile(file);
    return {};
}

} // namespace EmbeddedProfile
