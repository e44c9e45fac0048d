#pragma once

#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/tiff/TiffFile.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

// Every TIFF read through libtiff, from the opened file's memory, a band of
// rows at a time, never whole: RGB, grey and palette files, CMYK and Lab
// converted here to sRGB, and YCbCr (JPEG-compressed ones as libjpeg turns
// them into RGB, others through libtiff's RGBA interface). Coordinates are
// those of the image as stored (before any orientation). A damaged file,
// or a form not read, is unreadable, never a crash.
namespace TiffReader {

// What the first image stores: grey (black or white is zero), RGB (also a
// palette or YCbCr), or CMYK (separated with the CMYK ink set); nothing for
// other samples (Lab, other inks) or a file libtiff cannot open. Each
// question takes the file opened once, so one TiffFile serves a decode.
std::optional<ColourConversion::Samples> samples(const TiffFile& tiff);

// Whether the first image of a TIFF is one readConverted reads within the
// decode bound: its size, its form, the band and blocks it holds, and every
// strip or tile it reads lying whole inside the file (a file cut short, or
// one a writer left unfinished, is unreadable). False when libtiff cannot
// open it.
bool isWithinBounds(const TiffFile& tiff);

enum class Outcome {
    decoded,
    unreadable, // damaged, cut short, of a form not read, or needing more memory than a decode may take
};

// The image a reader fills, of the size the caller chose, in `format`.
using Canvas = std::function<QImage(QImage::Format format)>;

// Sets `out` to a canvas filled with `region` (fractions of the stored
// image) of the TIFF in sRGB: Format_RGB32, or Format_ARGB32_Premultiplied
// when the file keeps an alpha. Unsigned samples of 8 or 16 bits (or 1, 2,
// 4, 12, 32), floating-point ones of 16, 24, 32 or 64 bits (0...1, as HDR
// merges and panorama stitchers write them) in RGB and grey, palettes
// through their colour map, YCbCr; strips or tiles, contiguous or in
// planes; extra samples past the colours and alpha passed over. CMYK goes
// through `icc` when it is a usable CMYK profile, RGB and grey through
// `icc` as any photo's (before resampling, at their precision, when of
// more than 8 bits; after it otherwise). Each band of stored rows is
// converted at full precision and then resampled. `heldBytes`, when given,
// is set to the bytes the read holds at most: the canvas, the band, and the
// blocks decoded for it.
Outcome readConverted(const TiffFile& tiff, const QByteArray& icc, const QRectF& region, const Canvas& canvas,
                      QImage& out, qint64* heldBytes = nullptr);

} // namespace TiffReader
