/*
 * Walks a PNG's chunks straight from its bytes (length, four-letter type, payload, CRC), starting
 * past the 8-byte signature without checking it; eachBeforeData and anyBeforeData build on `each`,
 * while colourType reads IHDR at fixed offsets.
 */
#include "imaging/decode/PngChunks.h"

#include <QtEndian>

#include <algorithm>

namespace PngChunks {

void each(QByteArrayView png, const std::function<bool(const Chunk&)>& visit)
{
    constexpr qsizetype signature = 8, frame = 12; // length, type, CRC
    for (qsizetype at = signature; at <= png.size() - frame;) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.data() + at));
        // Compared as a difference, so a huge length cannot overflow: a 20-byte file at offset 8
        // takes only a length of 0.
        if (length > png.size() - frame - at)
            return;
        const Chunk chunk{png.sliced(at + 4, 4), png.sliced(at + 8, length), png.sliced(at, frame + length)};
        if (!visit(chunk) || chunk.type == QByteArrayView("IEND"))
            return;
        at += frame + length;
    }
}

void eachBeforeData(QByteArrayView png, const std::function<bool(const Chunk&)>& visit)
{
    each(png, [&](const Chunk& chunk) {
        // Returning false at IDAT or IEND ends the walk before `visit` sees either.
        return chunk.type != QByteArrayView("IDAT") && chunk.type != QByteArrayView("IEND") && visit(chunk);
    });
}

std::optional<int> colourType(QByteArrayView png)
{
    constexpr qsizetype type = 8 + 8 + 9; // signature, IHDR's length and name, size and depth
    if (png.size() <= type || png.sliced(12, 4) != QByteArrayView("IHDR"))
        return std::nullopt;
    return uchar(png[type]);
}

bool anyBeforeData(QByteArrayView png, std::initializer_list<QByteArrayView> types)
{
    bool found = false;
    eachBeforeData(png, [&](const Chunk& chunk) {
        // Each chunk overwrites `found`, so returning `!found` stops at the first match with
        // `found` still true.
        found = std::find(types.begin(), types.end(), chunk.type) != types.end();
        return !found;
    });
    return found;
}

} // namespace PngChunks
