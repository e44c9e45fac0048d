#pragma once

#include "platform/RegularFile.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// Pixels of the formats our own readers do not take (WebP, BMP, GIF and the
// rest Qt reads), through Qt's QImageReader on the opened file: the format
// decided by content, decoded smaller where the reader can, every buffer the
// decode holds counted against the decode bound, and never a pixel from
// memory the file did not write.
namespace QtFormatReader {

struct Request {
    QSize need; // upright: the least the whole image is needed at, for readers that decode smaller
    QImageIOHandler::Transformations orientation; // turning the stored image upright
    bool readerTurns = true; // Qt's reader applies `orientation` (it ignores some formats' own)
    QSize out;               // the image the caller makes from the result, counted with the rest
};

// The whole image, upright where `readerTurns`, as Format_RGB32 or
// Format_ARGB32_Premultiplied; null when unreadable, cut short, or needing
// more memory than a decode may take.
QImage read(const RegularFile& file, const Request& request);

// What one decode through Qt's reader holds.
struct Footprint {
    QSize decoded;         // as stored, at the size the reader decodes at
    QImage::Format format; // the reader's; Format_Invalid when it does not say
    bool turned = false;   // the reader turns its image upright: a second image
    QSize out;
};

// The most bytes `footprint` holds at once: the reader's image beside its
// turned copy, that copy beside its conversion to a pipeline format, the
// conversion beside the result.
qint64 peakBytes(const Footprint& footprint);

// Sets up Qt's readers once: Qt refuses single allocations above 128 MB by
// default, which a full-size decode of a large photo exceeds (the decode
// bound is checked by each reader); Qt's TIFF plug-in's messages are muted.
void prepareReaders();

} // namespace QtFormatReader
