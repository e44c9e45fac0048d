#pragma once

#include "imaging/decode/TiffFile.h"

#include <QRgb>
#include <QSize>

#include <memory>
#include <vector>

// A TIFF's first image through libtiff's RGBA interface, for the forms it
// turns into 8-bit RGB itself (YCbCr in any subsampling and compression
// but JPEG, old-style JPEG): a band of whole strips or tiles at a time,
// top to bottom, never the whole image. Pixels come out premultiplied, as
// stored (no orientation applied). Holds the band, and the strip or tile
// of every plane libtiff reads it from.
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

    const TiffFile* tiff_;
    QSize size_;
    struct Image;
    std::unique_ptr<Image> image_;
    int blockRows_ = 1;
    int bandRows_ = 1;
    std::vector<QRgb> band_;
};
