#pragma once

#include <QByteArrayView>
#include <QList>

#include <functional>

// The marker segments a JPEG holds ahead of its image data, read from its
// bytes as libjpeg reads them: the one walk the header record takes (see
// PhotoHeader), which therefore finds the frame libjpeg decodes.
namespace JpegSegments {

struct Segment {
    unsigned char marker; // the byte after 0xFF
    QByteArrayView data;  // the payload, after the two length bytes, within the file
};

// How the walk ahead of the image data ended.
enum class Walk {
    reachedScan, // at the first scan's header (SOS)
    noScan,      // the end marker (EOI) or the file's end came first: no picture
    refused,     // a marker libjpeg refuses stands first: a second SOI, a
                 // reserved marker, a table segment shorter than its length field
};

// Calls `visit` for each segment before the first scan, in file order, over
// a whole file `jpeg`. Bytes between segments are passed over as libjpeg
// passes over them (with a warning): up to the next 0xFF, then fill bytes
// and stuffed zeros; a writer that states an APP segment shorter than its
// data, or leaves bytes after one, loses nothing. An APP or COM segment
// whose length field is under 2 holds nothing, as libjpeg reads it. A
// segment whose length runs past the end ends the walk (noScan).
Walk eachBeforeData(QByteArrayView jpeg, const std::function<void(const Segment&)>& visit);

// What a file's image data holds, walked ahead of libjpeg.
struct ImageData {
    QList<QByteArrayView> scans; // each scan's header (its SOS payload), in file order
    QList<uchar> afterLastScan;  // the markers after the last scan's data, up to and without EOI:
                                 // what a writer put after its last scan
};

// The scans of a whole file `jpeg`, in one walk from its first marker:
// segments by their length, bytes between them passed over as libjpeg
// does, each scan's data up to the next marker that is not a restart
// marker, to the end marker (EOI) or the file's end. Stops after
// `maxScans` + 1 scans: a file with more is refused whatever they hold.
ImageData imageData(QByteArrayView jpeg, int maxScans);

} // namespace JpegSegments
