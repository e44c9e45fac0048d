#pragma once

#include "imaging/decode/tiff/TiffFile.h"

#include <QByteArrayView>
#include <QtGlobal>

// The work of decoding a TIFF's strips and tiles, charged to the decode's
// budget (DecodeWork) as it is done, whatever the file declares: the bytes
// each block decodes to and a cost for the block itself as inflated bytes,
// the scans of a JPEG-compressed block times the blocks each passes over,
// and the bytes the check of a deflate stream's end inflates.
namespace TiffBlockWork {

// What one strip or tile costs besides its bytes, counted as bytes
// inflated: libtiff's setting up of a block costs about what inflating a
// few kilobytes does, so a file of tiny blocks (tiles of a pixel) is
// bounded by their number, not by its pixels.
inline constexpr qint64 blockCost = 4096;

// Charges the decode of block `index` of `file` into `bytes` bytes, before
// libtiff does it: the bytes and the block's cost, and for JPEG the 8 x 8
// blocks every scan of its stream passes over (scans x blocks). False when
// the budget is passed.
bool chargeDecode(const TiffFile& file, quint32 index, qint64 bytes);

// Whether the stored stream of decoded block `index` (`bytes` decoded from
// it, as a block of `fullBytes` at most) may be taken as whole: a deflate
// stream whose stored bytes end in zeros must end, checksum and all, once
// it has given the bytes, within what a whole block and a small tail take;
// libtiff stops inflating at the bytes a block needs, so a stream whose
// end a card write left as zeros would decode them as pixels. The bytes
// the check inflates are charged; false past the budget.
bool endsWhole(const TiffFile& file, quint32 index, qint64 bytes, qint64 fullBytes);

// The 8 x 8 blocks of one component the scans of a JPEG stream pass over,
// by its frame and scan headers (interleaved scans by their MCUs, padding
// included); 0 when it has no frame header. Entropy-coded data is passed
// over to the next marker.
qint64 jpegScanBlocks(QByteArrayView stream);

} // namespace TiffBlockWork
