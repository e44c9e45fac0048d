#pragma once

#include "imaging/decode/TiffBlocks.h"
#include "imaging/decode/TiffFile.h"

#include <QList>
#include <QSize>

#include <optional>
#include <vector>

// The samples of a TIFF's first image, read a band of rows at a time from
// top to bottom, whatever their layout: strips or tiles, contiguous or in
// planes, unsigned integers of 8 or 16 bits, or of 1, 2, 4, 12 or 32. A
// pixel comes out as its first `colours` samples, 16 bits each (8-bit ones
// widened as v * 257, exactly as Little CMS widens them; other depths
// scaled to the same range), with its alpha apart; other extra samples are
// passed over. Only a band of the stored image is held at once, and the
// strip or tile of each plane it comes from: a strip larger than a band (a
// whole image in one strip, as some writers store it) is decoded once and
// kept while the bands it spans are read. A block (strip or tile) that is
// missing, cut short or does not decode makes the read fail.
class TiffSamples {
public:
    enum class Alpha { none, associated, unassociated };

    // Nothing when the layout is not one this reads: other depths, samples
    // that are not unsigned integers, fewer samples than `colours`, or
    // blocks not laid out as the header says. Alpha is the first extra
    // sample the file says is alpha; in an RGB file that declares none of
    // its extra samples, the first of them, unassociated (as libtiff's and
    // Qt's readers take it: writers have stored alpha so).
    static std::optional<TiffSamples> of(const TiffFile& tiff, QSize size, int colours);

    // Whether samples `bits` wide are of a depth this reads.
    static bool readsDepth(int bits);

    int colours() const { return colours_; }
    int bits() const { return bits_; }
    Alpha alpha() const { return alpha_; }
    int bandRows() const { return bandRows_; }

    // The bytes reading holds: the blocks being decoded (see TiffBlocks), and
    // a band of colours and alpha.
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

private:
    TiffSamples(const TiffFile& tiff, QSize size, int colours);
    void findAlpha();
    bool isLaidOutAsStated() const;
    qint64 blockRowBytes() const;
    qint64 bandRowBytes() const;
    QList<int> keptSamples() const;
    QList<int> planes() const;

    bool load(const TiffFile& file, quint32 index, int top, uint8_t* into) const;
    void copyBlock(const uint8_t* block, int left, int firstRow, int rows, int bandRow, int plane);

    const TiffFile* tiff_;
    QSize size_;
    int colours_;
    int samples_ = 0; // a pixel, extra ones included
    int bits_ = 8;
    bool planar_ = false;
    bool tiled_ = false;
    QSize block_; // a tile, or the width by the rows of a strip
    int alphaSample_ = -1;
    Alpha alpha_ = Alpha::none;
    int bandRows_ = 1;
    std::optional<TiffBlocks> blocks_;
    std::vector<quint16> colourBand_;
    std::vector<quint16> alphaBand_;
};
