#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

// What the HEVC coding of a HEIF image says of itself: its decoder
// configuration ("hvcC") and its coded data. The container's own boxes
// ("ispe", the chroma format copied into "hvcC") may say otherwise; the
// decoder goes by the coding, and so must every bound and colour decision.
namespace HevcStream {

// What the sequence parameter set states.
struct Sequence {
    QSize coded;          // the pixels decoded, in whole coding blocks
    QSize shown;          // those kept by the conformance window: the decoded image
    int chromaFormat = 1; // 0 for grey (4:0:0), 1 for 4:2:0, 2 for 4:2:2, 3 for 4:4:4
};

struct Configuration {
    int lengthBytes = 4; // the size of the length before each NAL unit of the data
    // The first sequence parameter set the record holds, when it can be read.
    std::optional<Sequence> sequence;
};

// The decoder configuration record of an "hvcC" box (its payload);
// nothing when it is malformed.
std::optional<Configuration> configuration(QByteArrayView hvcC);

// Whether coded data (NAL units, each behind a big-endian length of
// `lengthBytes`) is whole: every unit lies inside it and holds what coded
// data can hold. A unit never holds three bytes 00 00 00, 00 00 01 or
// 00 00 02 (an encoder inserts a 03 to prevent them), nor ends in zero or in
// a long run of FF: a file whose tail was zero-filled (an interrupted write,
// a preallocated download) or left erased (FF, a flash card's blank state)
// fails one of these, where the decoder would show guesses for the rest.
bool isWhole(QByteArrayView data, int lengthBytes);

} // namespace HevcStream
