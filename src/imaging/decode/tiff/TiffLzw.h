#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>

// TIFF's LZW, decoded here for the streams writers produce: codes of 9 to
// 12 bits, most significant bit first, widened one code early, the first a
// Clear. A string is copied from where it was written earlier in the
// output, many bytes at a time, where libtiff walks its table a byte at a
// time: a whole LZW photo decodes in much less processor time. The bytes are
// libtiff's to the last: any stream this does not take as written (the old
// codes of early writers, a code past the table, a table grown past what
// libtiff holds, data ending before the block is full) is left to libtiff,
// which then decodes or refuses it as it always did.
namespace TiffLzw {

// Decodes `stored` into exactly `size` bytes at `out` (what a stream gives
// past them is not read); false when it is not a stream decoded here whole,
// `out` then holding anything.
bool decode(QByteArrayView stored, uint8_t* out, qint64 size);

} // namespace TiffLzw
