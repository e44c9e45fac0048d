#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <optional>

// Pixels of the formats Qt's readers decode for us, and only those: BMP,
// GIF (its first frame), WebP (through Qt's plug-in) and the JPEGs our own
// reader leaves (CMYK without a profile), each read by the reader of its
// own name on the file's bytes (its header record's mapping), never one
// chosen by content.
// Decoded smaller where the reader can, every buffer the decode holds
// counted against the decode bound and charged to the decode's work budget
// before the reader allocates it, and never a pixel from memory the file
// did not write.
namespace QtFormatReader {

struct Request {
    QByteArray format; // "bmp", "gif", "webp" or "jpeg"
    // The image the reader makes as stored, whatever it reports of it (a
    // GIF's logical screen, a WebP's canvas: see PhotoHeader::storedSize).
    QSize stored;
    // The first frame of an animation, which the reader decodes beside
    // `stored`, the canvas it draws it on; empty for a still image.
    QSize frame;
    QSize need; // upright: the least the whole image is needed at, for readers that decode smaller
    QImageIOHandler::Transformations orientation; // turning the stored image upright
    bool readerTurns = true; // Qt's reader applies `orientation` (it ignores some formats' own)
    QSize out;               // the image the caller makes from the result, counted with the rest
};

// The whole image, upright where `readerTurns`, as Format_RGB32 or
// Format_ARGB32_Premultiplied; null when unreadable, cut short, or needing
// more memory than a decode may take.
QImage read(QByteArrayView file, const Request& request);

// What one decode through Qt's reader holds.
struct Footprint {
    QSize decoded;         // as stored, at the size the reader decodes at
    QImage::Format format; // the reader's; Format_Invalid when it does not say
    bool turned = false;   // the reader turns its image upright: a second image
    QSize out;
    QSize frame = {};      // an animation's frame, decoded beside the image it is drawn on
};

// The most bytes `footprint` holds at once: the reader's image beside its
// turned copy or the frame it draws on it, that copy beside its conversion
// to a pipeline format, the conversion beside the result.
qint64 peakBytes(const Footprint& footprint);

// Every byte `footprint` asks for, one buffer after another: what the
// decode's work budget is charged (DecodeWork::Kind::allocatedBytes).
qint64 askedBytes(const Footprint& footprint);

// Sets up Qt's readers once: Qt refuses single allocations above 128 MB by
// default, which a full-size decode of a large photo exceeds (the decode
// bound is checked by each reader).
void prepareReaders();

// The stored size Qt's reader of `format` reads from the header of `file`
// (the whole file's bytes); invalid when it reads none.
QSize size(QByteArrayView file, const QByteArray& format);

} // namespace QtFormatReader
