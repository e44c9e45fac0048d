#pragma once

#include "imaging/decode/tiff/TiffFile.h"

#include <QRgb>
#include <QSize>

#include <memory>
#include <vector>

// A TIFF's first image through libtiff's RGBA interface, for the forms it
// turns into 8-bit RGB itself (YCbCr in any subsampling and compression
// but JPEG, old-style JPEG, LogLuv and LogL): a band of whole strips or
// tiles at a time, top to bottom, never the whole image. Pixels come out
// premultiplied, as stored (no orientation applied). Holds the band, and
// the strip or tile of every plane libtiff reads it from. Each block's
// decode is charged to the decode's budget before libtiff does it, and a
// deflate block is checked to end where it should (see TiffBlockWork).
class TiffRgbaBands {
public:
    // Nothing when libtiff's interface does not take the file.
    static std::unique_ptr<TiffRgbaBands> of(const TiffFile& tiff, QSize size);
    ~TiffRgbaBands();
    TiffRgbaBands(const TiffRgbaBands&) = delete;
    TiffRgbaBands& operator=(const TiffRgbaBands&) = delete;

    bool hasAlpha() const;
    int bandRows() const { return bandRows_; }
    qint64 workingBytes() const;
    // Whether every block libtiff reads is in the file (see TiffFile::hasBlocks).
    bool hasBlocks() const;

    // Rows [top, top + bandRows()) (fewer at the bottom), `top` a multiple
    // of bandRows(), one after the other; null when a block does not decode.
    const QRgb* read(int top);

private:
    TiffRgbaBands(const TiffFile& tiff, QSize size);

    // A strip or tile libtiff decodes, the bytes it decodes to, and those of a whole one.
    struct Block {
        quint32 index;
        qint64 bytes;
        qint64 fullBytes;
    };
    std::vector<Block> blocksOf(int top, int rows) const;

    const TiffFile* tiff_;
    QSize size_;
    struct Image;
    std::unique_ptr<Image> image_;
    int blockRows_ = 1;
    int bandRows_ = 1;
    std::vector<QRgb> band_;
};
