#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

// PNG files in every form the format allows, written by libpng itself.
namespace PngFixtures {

struct PngForm {
    const char* name;
    int colourType; // PNG_COLOR_TYPE_...
    int depth;      // bits a sample
    bool transparency; // tRNS: a colour key, or alpha for palette entries
    bool interlaced;
};

int channels(int colourType);

// A sample in range for `depth`, varied enough that a swapped channel, byte
// or row shows.
int sample(int x, int y, int channel, int depth);

// The key colour's samples (tRNS of grey and RGB forms; grey uses channel 0).
int keyed(int channel, int depth);

// The sample the file holds at (x, y): the key colour at every seventh
// diagonal, else `sample`.
int written(int x, int y, int channel, int depth);

// A `side` x `side` file of `form` holding `written` samples.
QByteArray file(const PngForm& form, int side);

// A 16-bit file of `colourType`, `width` pixels across, holding `samples`
// (as many whole rows as they fill), with `icc` in an iCCP chunk when not empty.
QByteArray file16(int colourType, int width, const std::vector<quint16>& samples, bool interlaced,
                  const QByteArray& icc);

// A `width` x `height` file of `colourType` and `depth` whose samples are
// all zero, of any size, made at once: the image data is a run of zeros, so
// one compressed block of zeros is repeated instead of compressing it all.
QByteArray zeros(int width, int height, int colourType, int depth, bool interlaced);

// libpng's own decode of `png` through its simplified reader, 8 bits a
// sample: Format_RGB32, or Format_ARGB32 when the file has transparency;
// null when libpng refuses the file.
QImage libpngDecoded(const QByteArray& png);

} // namespace PngFixtures
