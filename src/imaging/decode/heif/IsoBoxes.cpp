/*
 * Walks the boxes of an ISO base media file: parseHeader reads a box header (a 32-bit size, a
 * 64-bit one when that is 1, a size of 0 running to the end, 16 more bytes for "uuid"), split cuts
 * a byte range into boxes, find picks one by type, and readTopLevel seeks through a file's
 * top-level boxes to read one payload whole.
 */
#include "imaging/decode/heif/IsoBoxes.h"

#include <QIODevice>

#include <limits>

namespace {

// Real files hold a handful of top-level boxes (ftyp, meta, mdat, perhaps
// free or moov); a file of thousands of tiny ones is not worth walking.
constexpr int maxTopLevelBoxes = 256;

struct Header {
    QByteArray type;
    // 8 bytes of size and type, 16 with a 64-bit size, plus 16 for a "uuid" box's extended type.
    qint64 headerSize = 0;
    std::optional<qint64> size; // header included; nothing when it runs to the end
};

// The header at the start of `bytes` (at least 8 bytes, 32 when available).
std::optional<Header> parseHeader(QByteArrayView bytes)
{
    const auto size32 = IsoBoxes::readUnsigned(bytes, 0, 4);
    // readUnsigned fails below 4 bytes; the type needs bytes 4 to 7 as well.
    if (!size32 || bytes.size() < 8)
        return std::nullopt;
    Header header{bytes.sliced(4, 4).toByteArray(), 8, qint64(*size32)};
    if (*size32 == 1) { // a 64-bit size follows the type
        const auto size64 = IsoBoxes::readUnsigned(bytes, 8, 8);
        if (!size64 || *size64 > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        header.size = qint64(*size64);
        header.headerSize = 16;
    } else if (*size32 == 0) {
        header.size.reset();
    }
    if (header.type == "uuid") // an extended type follows
        header.headerSize += 16;
    // A size of 0 has no value here and skips this check, since it runs to the end.
    if (header.size && *header.size < header.headerSize)
        return std::nullopt;
    return header;
}

} // namespace

namespace IsoBoxes {

std::optional<quint64> readUnsigned(QByteArrayView data, qsizetype at, int bytes)
{
    // Written as `at > size - bytes` so that `at + bytes` cannot overflow; more than 8 bytes would
    // not fit a quint64.
    if (at < 0 || bytes > 8 || at > data.size() - bytes)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

QList<Box> split(QByteArrayView data)
{
    QList<Box> boxes;
    qsizetype at = 0;
    while (at < data.size()) {
        const QByteArrayView rest = data.sliced(at);
        // 32 bytes is the largest header: a 64-bit size (16) plus a uuid (16).
        const auto header = parseHeader(rest.first(std::min<qsizetype>(rest.size(), 32)));
        // A malformed or cut-short box ends the walk; the boxes before it are kept.
        if (!header || header->headerSize > rest.size())
            break;
        const qint64 size = header->size.value_or(rest.size());
        if (size > rest.size())
            break;
        boxes.append({header->type, rest.sliced(header->headerSize, size - header->headerSize)});
        at += size;
    }
    return boxes;
}

std::optional<Box> find(const QList<Box>& boxes, const char* type)
{
    // Only the first box of the type is returned.
    for (const Box& box : boxes)
        if (box.type == type)
            return box;
    return std::nullopt;
}

std::optional<QByteArray> readTopLevel(QIODevice& file, const char* type, qint64 maxPayload)
{
    // Seeking back and forth needs a random-access device.
    if (file.isSequential())
        return std::nullopt;
    const qint64 fileSize = file.size();
    qint64 at = 0;
    for (int index = 0; index < maxTopLevelBoxes && at < fileSize; ++index) {
        if (!file.seek(at))
            return std::nullopt;
        const auto header = parseHeader(file.read(32));
        // A file that does not start with "ftyp" is not read.
        if (!header || (index == 0 && header->type != "ftyp"))
            return std::nullopt;
        const qint64 size = header->size.value_or(fileSize - at);
        if (size > fileSize - at)
            return std::nullopt;
        if (header->type == type) {
            const qint64 payload = size - header->headerSize;
            // maxPayload bounds the allocation before anything is read.
            if (payload > maxPayload || !file.seek(at + header->headerSize))
                return std::nullopt;
            QByteArray bytes = file.read(payload);
            // A short read fails rather than returning part of the payload.
            return bytes.size() == payload ? std::optional(bytes) : std::nullopt;
        }
        at += size;
    }
    return std::nullopt;
}

} // namespace IsoBoxes
