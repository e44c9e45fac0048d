#pragma once

#include <QByteArrayView>

#include <functional>
#include <initializer_list>
#include <optional>

// What a PNG states ahead of its pixels, read from its bytes: the one walk
// over its chunks that the readers share.
namespace PngChunks {

struct Chunk {
    QByteArrayView type;  // four letters
    QByteArrayView data;  // the payload, within the file
    QByteArrayView whole; // length, type, payload and CRC, as stored
};

// Calls `visit` for every chunk, in file order, up to and with IEND, until
// it returns false. Reads only within `png` (a whole file): a chunk whose
// length runs past the end ends the walk.
void each(QByteArrayView png, const std::function<bool(const Chunk&)>& visit);

// `each`, for the chunks before the image data (IDAT).
void eachBeforeData(QByteArrayView png, const std::function<bool(const Chunk&)>& visit);

// IHDR's colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and
// alpha); nothing when the file does not start with IHDR.
std::optional<int> colourType(QByteArrayView png);

// Whether a chunk of one of `types` comes before the image data.
bool anyBeforeData(QByteArrayView png, std::initializer_list<QByteArrayView> types);

} // namespace PngChunks
