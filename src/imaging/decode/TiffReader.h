#pragma once

#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/TiffFile.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

// TIFF read through libtiff, from the opened file's memory, for what Qt's
// reader does not hand over: which samples the file stores, and CMYK and
// Lab samples as they are, converted here to sRGB (Qt turns CMYK into RGB
// naively, reads only some layouts of it, and turns Lab into RGB with a
// formula of its own); and RGB and grey in every layout (Qt's reader reads
// 16-bit RGB in planes from memory it never wrote, refuses some tiled
// files, and drops a grey photo's alpha), streamed a band of rows at a
// time instead of decoded whole. Coordinates are those of the image as
// stored (before any orientation). A damaged file is unreadable, never a
// crash.
namespace TiffReader {

// What the first image stores: grey (black or white is zero), RGB (also a
// palette or YCbCr), or CMYK (separated with the CMYK ink set); nothing for
// other samples (Lab, other inks) or a file libtiff cannot open. Each
// question takes the file opened once, so one TiffFile serves a decode.
std::optional<ColourConversion::Samples> samples(const TiffFile& tiff);

// Whether the first image of a TIFF can be read whole within the decode
// bound, whichever reader takes it: its size, its samples a pixel and bits
// a sample, the strip or tile a reader holds besides the whole image, and
// every strip or tile's bytes inside the file (a file cut short, or one a
// writer left unfinished, is unreadable). Asked before any reader is handed
// the file: Qt's opens libtiff without any cap on what it allocates. False
// when libtiff cannot open it.
bool isWithinBounds(const TiffFile& tiff);

enum class Outcome {
    decoded,
    notForThisReader, // a palette, YCbCr, JPEG-compressed RGB or grey, or samples this does not read: left to Qt's reader
    unreadable,       // damaged, cut short, or needing more memory than a decode may take
};

// The image a reader fills, of the size the caller chose, in `format`.
using Canvas = std::function<QImage(QImage::Format format)>;

// Sets `out` to a canvas filled with `region` (fractions of the stored
// image) of an RGB, grey, CMYK or Lab TIFF in sRGB: Format_RGB32, or
// Format_ARGB32_Premultiplied when the file keeps an alpha. Unsigned
// samples of 8 or 16 bits (or 1, 2, 4, 12, 32), strips or tiles,
// contiguous or in planes; CMYK through `icc` when it is a usable CMYK
// profile, RGB and grey through `icc` as any photo's (before resampling,
// at their precision, when of more than 8 bits; after it otherwise). The
// stored image is read a band of rows at a time, each band converted at
// full precision and then resampled.
Outcome readConverted(const TiffFile& tiff, const QByteArray& icc, const QRectF& region, const Canvas& canvas,
                      QImage& out);

} // namespace TiffReader
