/*
 * Reads a PNG's chunk framing and the text its text chunks carry. each walks the chunks after the
 * signature and hands the visitor views into the file's bytes. The text readers then cut a chunk's
 * keyword and payload from such a view, inflating compressed text through a capped zlib loop that
 * charges every inflated byte to the current decode's work. rawProfile turns such text, a header
 * line then hex digits, into the bytes it spells.
 */
#include "imaging/decode/png/PngChunks.h"

#include "imaging/decode/common/DecodeWork.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace PngChunks {

namespace {

// The data of a text chunk after its keyword and the keyword's zero.
QByteArrayView afterKeyword(const Chunk& chunk, QByteArrayView keyword)
{
    // The keyword came from textKeyword, which found a zero right after it, so skipping that zero
    // stays within the data.
    return chunk.data.sliced(keyword.size() + 1);
}

// The text an iTXt holds after its keyword: a compression flag and method,
// a language tag and a translated keyword (each ending in a zero), then the
// text, compressed or not.
std::optional<QByteArray> internationalText(QByteArrayView rest, qint64 maxBytes)
{
    if (rest.size() < 2)
        return std::nullopt;
    const bool compressed = rest[0] == 1;
    // The flag must be 0 or 1, and compressed text must name method 0.
    if ((rest[0] != 0 && !compressed) || (compressed && rest[1] != 0))
        return std::nullopt;
    qsizetype at = 2;
    for (int field = 0; field < 2; ++field) { // language, translated keyword
        // The index is counted from `at`, so adding it and one steps past that field's zero.
        const qsizetype end = rest.sliced(at).indexOf('\0');
        if (end < 0)
            return std::nullopt;
        at += end + 1;
    }
    const QByteArrayView text = rest.sliced(at);
    if (compressed)
        return inflated(text, maxBytes);
    // Uncompressed text is held to the same cap as inflated text.
    return text.size() <= maxBytes ? std::optional(text.toByteArray()) : std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void each(QByteArrayView png, const std::function<bool(const Chunk&)>& visit)
{
    constexpr qsizetype signature = 8, frame = 12; // length, type, CRC
    // Each pass needs 12 bytes for length, type and CRC. A file shorter than 12 bytes makes the
    // bound negative and visits nothing.
    for (qsizetype at = signature; at <= png.size() - frame;) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.data() + at));
        // Comparing against what remains, rather than adding to `at`, keeps a length near 4 GiB
        // from overflowing the sum.
        if (length > png.size() - frame - at)
            return;
        const Chunk chunk{png.sliced(at + 4, 4), png.sliced(at + 8, length), png.sliced(at, frame + length)};
        // The walk ends after IEND even when bytes follow it.
        if (!visit(chunk) || chunk.type == QByteArrayView("IEND"))
            return;
        at += frame + length;
    }
}

std::optional<int> colourType(QByteArrayView png)
{
    // Byte 25 is the colour type: 8 signature bytes, IHDR's length and name (8), then width,
    // height (8) and bit depth (1).
    constexpr qsizetype type = 8 + 8 + 9; // signature, IHDR's length and name, size and depth
    if (png.size() <= type || png.sliced(12, 4) != QByteArrayView("IHDR"))
        return std::nullopt;
    return uchar(png[type]);
}

bool crcHolds(const Chunk& chunk)
{
    // The CRC covers the type and data only: the 4 length bytes in front and the 4 CRC bytes at
    // the end are left out.
    const QByteArrayView checked = chunk.whole.sliced(4, chunk.whole.size() - 8);
    const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(checked.data()), size_t(checked.size()));
    return crc == qFromBigEndian<quint32>(chunk.whole.data() + chunk.whole.size() - 4);
}

std::optional<QByteArrayView> textKeyword(const Chunk& chunk)
{
    if (chunk.type != QByteArrayView("tEXt") && chunk.type != QByteArrayView("zTXt")
        && chunk.type != QByteArrayView("iTXt"))
        return std::nullopt;
    // A zero found within the first 80 bytes bounds the keyword to 1 to 79 bytes. An end of 0 (an
    // empty keyword) or -1 (no zero) gives nothing.
    const qsizetype end = chunk.data.first(std::min<qsizetype>(chunk.data.size(), 80)).indexOf('\0');
    if (end < 1)
        return std::nullopt;
    return chunk.data.first(end);
}

std::optional<QByteArray> text(const Chunk& chunk, qint64 maxBytes)
{
    const auto keyword = textKeyword(chunk);
    if (!keyword)
        return std::nullopt;
    const QByteArrayView rest = afterKeyword(chunk, *keyword);
    if (chunk.type == QByteArrayView("zTXt")) // a method (0, zlib), then the stream
        return !rest.isEmpty() && rest[0] == 0 ? inflated(rest.sliced(1), maxBytes) : std::nullopt;
    if (chunk.type == QByteArrayView("iTXt"))
        return internationalText(rest, maxBytes);
    return rest.size() <= maxBytes ? std::optional(rest.toByteArray()) : std::nullopt;
}

std::optional<QByteArray> inflated(QByteArrayView zlib, qint64 maxBytes)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char block[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlib.data()));
    stream.avail_in = uInt(std::min<qsizetype>(zlib.size(), std::numeric_limits<uInt>::max()));
    int status = Z_OK;
    // inflate returns Z_OK while it makes progress. Z_STREAM_END, a data error or Z_BUF_ERROR on
    // input cut short ends the loop.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype made = qsizetype(sizeof block - stream.avail_out);
        // A block that would pass `maxBytes` or the work bound forces Z_MEM_ERROR, which ends the
        // loop without keeping partial text.
        if (out.size() + made > maxBytes || !DecodeWork::chargeCurrent(DecodeWork::Kind::inflatedBytes, made))
            status = Z_MEM_ERROR;
        else
            out.append(block, made);
    }
    inflateEnd(&stream);
    // Only a stream that reached its own end gives text.
    return status == Z_STREAM_END ? std::optional(out) : std::nullopt;
}

std::optional<QByteArray> rawProfile(QByteArrayView text)
{
    // "\n", the name, "\n", spaces, the length, "\n".
    if (!text.startsWith('\n'))
        return std::nullopt;
    qsizetype at = text.indexOf('\n', 1);
    if (at < 0)
        return std::nullopt;
    for (++at; at < text.size() && isSpace(text[at]);)
        ++at;
    qint64 length = 0;
    const qsizetype digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        length = length * 10 + (text[at] - '0');
        // Each byte takes at least two characters, so a length beyond the text's size can never be
        // met. Stopping here also keeps the sum from overflowing.
        if (length > text.size())
            return std::nullopt; // more bytes than the text could spell
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // At least one digit, a length above zero and a closing newline are all required.
    if (at == digits || length == 0 || at >= text.size() || text[at] != '\n')
        return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    char* out = bytes.data();
    qsizetype nibbles = 0;
    // Reading stops after 2 × length digits, so anything after them is ignored. Whitespace between
    // digits is passed over.
    for (++at; at < text.size() && nibbles < 2 * length; ++at) {
        const int digit = hexDigit(text[at]);
        if (digit < 0) {
            if (!isSpace(text[at]))
                return std::nullopt;
            continue;
        }
        char& byte = out[nibbles / 2];
        // An even nibble sets the high half and an odd one ORs in the low: "a5" gives 0xA0, then
        // 0xA5.
        byte = char(nibbles % 2 ? (uchar(byte) | digit) : digit << 4);
        ++nibbles;
    }
    // Too few digits for the stated length gives nothing.
    return nibbles == 2 * length ? std::optional(bytes) : std::nullopt;
}

} // namespace PngChunks
