#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSize>

#include <optional>

// What the HEVC coding of a HEIF image says of itself: its decoder
// configuration ("hvcC") and its coded data. The container's own boxes
// ("ispe", the chroma format copied into "hvcC") may say otherwise; the
// decoder goes by the coding, and so must every bound and colour decision.
namespace HevcStream {

// What a sequence parameter set states.
struct Sequence {
    QSize coded;          // the pixels decoded, in whole coding blocks
    QSize shown;          // those kept by the conformance window: the decoded image
    int chromaFormat = 1; // 0 for grey (4:0:0), 1 for 4:2:0, 2 for 4:2:2, 3 for 4:4:4
    int bitDepth = 8;     // of the deeper of luma and chroma

    // The bytes of the decoder's planes for one picture.
    qint64 pictureBytes() const;
};

// What NAL units hand the decoder: sequence parameter sets, which state
// the pictures' size, and the slices that start pictures.
struct Units {
    QList<Sequence> sequences; // in order
    bool sequencesRead = true; // each of them could be read
    qint64 pictures = 0;
    // Of the pictures, those that are not IDR pictures: each may name up to
    // 16 reference pictures, which the decoder makes up, a whole picture
    // each, when they are absent.
    qint64 referring = 0;

    void add(QByteArrayView unit);
};

struct Configuration {
    int lengthBytes = 4; // the size of the length before each NAL unit of the data
    // The first sequence parameter set the record holds, when it can be read.
    std::optional<Sequence> sequence;
    // What the record's own units hand the decoder before the data's.
    Units units;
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

// The decoder's work on one image: the units of its record, then those of
// its coded data, each behind a 4-byte length (as libheif hands them over,
// whatever the record's length size), units past a broken length unseen.
struct Decoding {
    // The largest picture any of the sequence parameter sets states, by
    // side, chroma format and depth: every picture is counted at it.
    // Nothing when one of them cannot be read or none is there: the work is
    // then unknown.
    std::optional<Sequence> largest;
    // The pictures the decoder makes, made-up references included.
    qint64 pictures = 0;

    qint64 codedPixels() const;
    qint64 pictureBytes() const;
};
Decoding decoding(const Configuration& configuration, QByteArrayView data);

} // namespace HevcStream
