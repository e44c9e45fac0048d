#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

// What a PNG states besides its pixels, read from its bytes: the one walk
// over its chunks that the readers share, and what its text chunks hold.
namespace PngChunks {

// The most any one chunk may make us hold, read or inflated, here and in
// libpng (its own default): real ancillary chunks stay far below it.
inline constexpr qint64 maxChunkBytes = 8'000'000;

struct Chunk {
    QByteArrayView type;  // four letters
    QByteArrayView data;  // the payload, within the file
    QByteArrayView whole; // length, type, payload and CRC, as stored
};

// Calls `visit` for every chunk, in file order, up to and with IEND, until
// it returns false. Reads only within `png` (a whole file): a chunk whose
// length runs past the end ends the walk.
void each(QByteArrayView png, const std::function<bool(const Chunk&)>& visit);

// IHDR's colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and
// alpha); nothing when the file does not start with IHDR.
std::optional<int> colourType(QByteArrayView png);

// Whether the chunk's CRC (over its type and data) holds: a chunk that fails
// it was damaged on the way, and nothing in it is applied.
bool crcHolds(const Chunk& chunk);

// The keyword of a text chunk (tEXt, zTXt or iTXt); nothing for other
// chunks and for a keyword that is not 1 to 79 bytes ending in a zero.
std::optional<QByteArrayView> textKeyword(const Chunk& chunk);

// The text of a text chunk, inflated when the chunk is compressed, at most
// `maxBytes` (inflated bytes are charged to the decode's work); nothing when
// damaged, larger, or not a text chunk.
std::optional<QByteArray> text(const Chunk& chunk, qint64 maxBytes = maxChunkBytes);

// A zlib stream inflated whole, at most `maxBytes` of it, each block charged
// to the decode's work as it comes out; nothing when the stream is damaged,
// cut short, larger, or past the decode's bound.
std::optional<QByteArray> inflated(QByteArrayView zlib, qint64 maxBytes);

// The bytes of a "raw profile" text, as ImageMagick, exiv2 and exiftool
// write a profile into a text chunk: a line break, the profile's name, a
// line break, its length in decimal (spaces before it), a line break, then
// the bytes in hexadecimal, broken into lines. Nothing when the text is not
// of that form or holds fewer digits than its length says.
std::optional<QByteArray> rawProfile(QByteArrayView text);

} // namespace PngChunks
