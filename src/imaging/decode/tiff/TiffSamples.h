#pragma once

#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/tiff/TiffBlocks.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "platform/LargePages.h"

#include <QList>
#include <QRgb>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

// The samples of a TIFF's first image, read a band of rows at a time from
// top to bottom, whatever their layout: strips or tiles, contiguous or in
// planes, unsigned integers of 8 or 16 bits, or of 1, 2, 4, 12 or 32, or
// floating-point ones of 16, 24, 32 or 64 bits. A pixel comes out as its
// first `colours` samples, 16 bits each (8-bit ones widened as v * 257,
// exactly as Little CMS widens them; other depths scaled to the same range;
// floating-point 0...1 to 0...65535, clipped, NaN as 0), or as the
// palette indexes they are, with its alpha apart; other extra samples are
// passed over, however many; grey and RGB of 8 or 16 bits without alpha
// may instead come out packed as 32-bit pixels. Only a band of the stored
// image is held at once, and the strips or tiles being decoded for it, on
// several cores (see TiffBlocks): a strip larger than a band (a whole image
// in one strip, as some writers store it) is decoded once and kept while
// the bands it spans are read. A block (strip or tile) that is missing, cut short or
// does not decode makes the read fail, as does a deflate block whose
// stream does not end where it should.
class TiffSamples {
public:
    enum class Alpha { none, associated, unassociated };

    // How colour samples come out: scaled to 16 bits, as the indexes of a
    // palette (unsigned integers only), or packed: grey or RGB (the first
    // `colours` samples, 1 or 3) of 8 or 16 bits, with no alpha,
    // contiguous, as opaque 32-bit pixels 0xffRRGGBB (grey in all three),
    // 16-bit samples rounded to 8 bits, (v + 128) / 257; where the colours
    // are the file's own, that is what they stand for, with no step through
    // a band of 16-bit samples (see readPacked). Packed through a
    // conversion, 16-bit grey and RGB and 8-bit CMYK of four samples a
    // pixel come out as the sRGB pixels the conversion makes of them.
    enum class Values { scaled, indexes, packed };

    // Nothing when the layout is not one this reads: other depths, signed
    // samples, fewer samples than `colours`, blocks not laid out as the
    // header says, or samples that do not pack when `values` asks for
    // packed ones. Alpha is the first extra sample the file says is alpha;
    // in an RGB file that declares none of its extra samples, the first of
    // them, unassociated (as libtiff's and Qt's readers take it: writers
    // have stored alpha so).
    static std::optional<TiffSamples> of(const TiffFile& tiff, QSize size, int colours,
                                         Values values = Values::scaled,
                                         std::optional<ColourConversion::SampleConversion> conversion = {});

    // Whether samples `bits` wide of SampleFormat `format` are read.
    static bool reads(int bits, quint16 format);

    // A 16-bit sample rounded to 8 bits, (v + 128) / 257, as every 16-bit
    // sample the reader packs or converts is.
    static uint8_t level8(quint16 v)
    {
        return uint8_t((quint32(v) * 255 + 32895) >> 16); // (v + 128) / 257, for every v
    }

    // Whether every block of the planes read is in the file (see TiffFile::hasBlocks).
    bool hasBlocks() const;

    int colours() const { return colours_; }
    int bits() const { return bits_; }
    Alpha alpha() const { return alpha_; }
    int bandRows() const { return bandRows_; }

    // The bytes reading holds: the blocks being decoded (see TiffBlocks), and
    // a band of colours and alpha, or of packed pixels.
    qint64 workingBytes() const;

    // Rows [top, top + rows) of the image: `colours` samples a pixel, rows
    // one after the other; `alpha` one sample a pixel, or null.
    struct Band {
        quint16* colours;
        const quint16* alpha;
        int top;
        int rows;
    };
    // The band starting at row `top`, a multiple of bandRows(); nothing when
    // a block is damaged or missing.
    std::optional<Band> read(int top);

    // Packed samples only: the band starting at row `top`, a multiple of
    // bandRows(), as 32-bit pixels, rows one after the other; null when a
    // block is damaged or missing. Strips are decoded straight into the
    // band where a pixel's samples fit in its four bytes, and packed there,
    // so no block is held beside it.
    const QRgb* readPacked(int top);

private:
    TiffSamples(const TiffFile& tiff, QSize size, int colours, Values values,
                std::optional<ColourConversion::SampleConversion> conversion);
    void findAlpha();
    bool packs() const;
    bool isLaidOutAsStated() const;
    qint64 blockRowBytes() const;
    qint64 bandRowBytes() const;
    QList<int> keptSamples() const;
    QList<int> planes() const;
    std::vector<TiffBlocks::Place> placesOf(int top, int rows) const;

    const ColourConversion::SampleConversion* packingConversion() const
    {
        return conversion_ ? &*conversion_ : nullptr;
    }
    bool load(const TiffFile& file, quint32 index, int top, uint8_t* into) const;
    bool loadLzw(const TiffFile& file, quint32 index, uint8_t* into, qint64 bytes) const;
    bool loadPacked(const TiffFile& file, const TiffBlocks::Place& place, int top);
    void copyBlock(const uint8_t* block, int left, int firstRow, int rows, int bandRow, int plane);
    void packBlock(const uint8_t* block, int left, int firstRow, int rows, int bandRow);
    void spreadRow(const uint8_t* row, int from, int step, quint16* to, int toStep, int count, bool scaled) const;

    const TiffFile* tiff_;
    QSize size_;
    int colours_;
    int samples_ = 0; // a pixel, extra ones included
    int bits_ = 8;
    bool floating_ = false;
    Values values_ = Values::scaled;
    std::optional<ColourConversion::SampleConversion> conversion_; // of packed samples
    bool planar_ = false;
    bool tiled_ = false;
    QSize block_; // a tile, or the width by the rows of a strip
    int alphaSample_ = -1;
    Alpha alpha_ = Alpha::none;
    int bandRows_ = 1;
    bool inPlace_ = false; // packed strips decoded straight into the band
    // LZW of 8 or 16-bit samples, decoded by TiffLzw: the predictor's
    // stride in samples (0 for none), and whether 16-bit samples are of the
    // other byte order.
    bool ownLzw_ = false;
    int predictorStride_ = 0;
    bool swapped_ = false;
    std::optional<TiffBlocks> blocks_;
    std::vector<quint16> colourBand_;
    std::vector<quint16> alphaBand_;
    // bandRows_ rows, allocated (in large pages) and cleared on the first
    // read: strips are decoded straight into it.
    LargePages::Buffer<QRgb> packedBand_;
};
