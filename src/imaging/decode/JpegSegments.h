#pragma once

#include <QByteArrayView>
#include <QList>

#include <functional>

// The marker segments a JPEG holds ahead of its image data, read from its
// bytes: the one walk the profile reader and the sample check share.
namespace JpegSegments {

struct Segment {
    unsigned char marker; // the byte after 0xFF
    QByteArrayView data;  // the payload, after the two length bytes, within the file
};

// Calls `visit` for each segment before the first scan (SOS) or the end
// (EOI), in file order, until it returns false. Reads only within `jpeg` (a
// whole file): a segment whose length runs past the end ends the walk.
// False when a marker was expected and other bytes stand there: the file's
// structure is broken, and what was read before may not be trusted either.
bool eachBeforeData(QByteArrayView jpeg, const std::function<bool(const Segment&)>& visit);

// The markers (the byte after 0xFF) that follow the last scan's image data,
// in file order, up to and without the end marker (EOI) or the file's end:
// what a writer put after its last scan. Empty when the file has no scan.
QList<uchar> afterLastScan(QByteArrayView jpeg);

} // namespace JpegSegments
