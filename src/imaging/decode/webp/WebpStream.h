#pragma once

#include "imaging/decode/webp/WebpChunks.h"

// The coded data of a WebP file, checked before its pixels are decoded.
namespace WebpStream {

// Whether a lossy WebP's image data (its "VP8 " chunk, with or without an
// alpha chunk beside it) is whole. A file that keeps its length while its
// tail was zero-filled (an interrupted card write, a preallocated download)
// decodes without an error, the zeros read as "nothing more in this block",
// and shows a smeared picture. Coded data may itself end in zero bytes (a
// flat picture's), and the decoder reads all of them: its last partition
// ends where the decoder stops reading, give or take the encoder's final
// few bytes. Where more zeros end it, the file is whole only if the decoder
// needs all but those few. True for files that are no lossy WebP, and for
// animations, which are read through their first frame elsewhere.
bool isWhole(const WebpChunks& file);

} // namespace WebpStream
