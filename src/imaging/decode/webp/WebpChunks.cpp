#include "imaging/decode/webp/WebpChunks.h"

#include <QtEndian>

#include <algorithm>

namespace {

// A RIFF chunk: its four-letter type and its payload, within the file.
struct Chunk {
    QByteArrayView type;
    QByteArrayView data;
};

// The flags of the extended format's VP8X chunk, which comes first.
constexpr uchar hasIcc = 0x20;
constexpr uchar hasExif = 0x08;

// The chunks of a WebP file after its form type, in file order, as far as
// the RIFF size and the file both hold them whole. Every step passes at
// least a chunk's 8-byte header: the walk is bounded by the file's size.
template <typename Visit>
void eachChunk(QByteArrayView file, Visit visit)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.sliced(8, 4) != QByteArrayView("WEBP"))
        return;
    const qint64 declared = 8 + qint64(qFromLittleEndian<quint32>(file.data() + 4));
    const QByteArrayView riff = file.first(std::min<qint64>(file.size(), declared));
    for (qint64 at = 12; at <= riff.size() - 8;) {
        const qint64 length = qFromLittleEndian<quint32>(riff.data() + at + 4);
        if (length > riff.size() - at - 8)
            return;
        visit(Chunk{riff.sliced(at, 4), riff.sliced(at + 8, length)});
        at += 8 + length + (length & 1);
    }
}

// The size of the frame an ANMF chunk holds: after its offset (3 bytes each
// way), its width and height less one, in 3 bytes each.
std::optional<QSize> frameSize(QByteArrayView anmf)
{
    if (anmf.size() < 12)
        return std::nullopt;
    const auto side = [anmf](int at) { return 1 + int(qFromLittleEndian<quint32>(anmf.data() + at) & 0xFFFFFF); };
    return QSize(side(6), side(9));
}

} // namespace

WebpChunks WebpChunks::of(QByteArrayView file)
{
    WebpChunks found;
    std::optional<uchar> flags;
    bool animated = false, imageFound = false;
    eachChunk(file, [&](const Chunk& chunk) {
        const bool lossy = chunk.type == QByteArrayView("VP8 ");
        if (!imageFound && !animated && (lossy || chunk.type == QByteArrayView("VP8L"))) {
            imageFound = true;
            found.image = chunk.data;
            found.lossy = lossy;
        }
        if (chunk.type == QByteArrayView("ANIM") || chunk.type == QByteArrayView("ANMF"))
            animated = true;
        if (!flags) {
            flags = chunk.type == QByteArrayView("VP8X") && !chunk.data.isEmpty() ? uchar(chunk.data[0]) : 0;
        } else if (chunk.type == QByteArrayView("ICCP") && (*flags & hasIcc) && !found.icc) {
            found.icc = chunk.data;
        } else if (chunk.type == QByteArrayView("EXIF") && (*flags & hasExif) && !found.exif) {
            found.exif = chunk.data;
        } else if (chunk.type == QByteArrayView("ANMF") && !found.firstFrame) {
            found.firstFrame = frameSize(chunk.data);
        }
    });
    return found;
}
