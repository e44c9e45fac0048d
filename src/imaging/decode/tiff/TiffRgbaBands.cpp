/*
 * Reads a TIFF's first image through libtiff's RGBA interface, a band of rows at a time. of()
 * begins the RGBA image, keeps rows as stored and sizes a band as whole blocks of up to about 8
 * MiB of pixels. Each read() lists the strips or tiles its rows lie in and charges their decode to
 * the budget. It then has libtiff fill the band from row `top`, checks that each block ended whole
 * and repacks libtiff's pixels into QRgb in place.
 */
#include "imaging/decode/tiff/TiffRgbaBands.h"

#include "imaging/decode/tiff/TiffBlockWork.h"

#include <algorithm>

namespace {

// A band's pixels at most, unless a single block is larger.
constexpr qint64 bandBytes = qint64(8) << 20;

// libtiff packs a pixel as A, B, G, R from the most significant byte down.
QRgb fromAbgr(quint32 p)
{
    return qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
}

} // namespace

struct TiffRgbaBands::Image {
    TIFFRGBAImage rgba{};
    // Set once TIFFRGBAImageBegin succeeds; the destructor ends the image only then, so a failed
    // begin in of() is never ended.
    bool begun = false;
    ~Image()
    {
        if (begun)
            TIFFRGBAImageEnd(&rgba);
    }
};

TiffRgbaBands::TiffRgbaBands(const TiffFile& tiff, QSize size) : tiff_(&tiff), size_(size), image_(new Image) {}

TiffRgbaBands::~TiffRgbaBands() = default;

std::unique_ptr<TiffRgbaBands> TiffRgbaBands::of(const TiffFile& tiff, QSize size)
{
    TIFF* file = tiff.get();
    char message[1024];
    std::unique_ptr<TiffRgbaBands> bands(new TiffRgbaBands(tiff, size));
    Image& image = *bands->image_;
    if (!TIFFRGBAImageOK(file, message) || !TIFFRGBAImageBegin(&image.rgba, file, 0, message))
        return nullptr;
    image.begun = true;
    // Rows as stored: the decoder applies the orientation itself.
    image.rgba.req_orientation = ORIENTATION_TOPLEFT;
    // Setting the stored orientation as well as the requested one leaves libtiff nothing to flip.
    image.rgba.orientation = ORIENTATION_TOPLEFT;
    quint32 rows = 0;
    if (TIFFIsTiled(file))
        TIFFGetField(file, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(file, TIFFTAG_ROWSPERSTRIP, &rows);
    // A block height of zero, or an image size from libtiff other than the caller's, refuses the
    // file.
    if (rows == 0 || image.rgba.width != quint32(size.width()) || image.rgba.height != quint32(size.height()))
        return nullptr;
    // Whole blocks a band, each decoded once.
    bands->blockRows_ = int(std::min<quint32>(rows, quint32(size.height())));
    // Blocks a band: 8 MiB over a block's pixel bytes, at least one. A width of 4000 with 16 rows
    // a strip gives 8388608 / 256000 = 32 blocks, so a band of 512 rows.
    const qint64 blocks = std::max<qint64>(1, bandBytes / (qint64(size.width()) * 4 * bands->blockRows_));
    bands->bandRows_ = int(std::min<qint64>(bands->blockRows_ * blocks, size.height()));
    return bands;
}

bool TiffRgbaBands::hasAlpha() const
{
    return image_->rgba.alpha != 0;
}

// The band, and a block of every plane as libtiff reads it.
qint64 TiffRgbaBands::workingBytes() const
{
    TIFF* file = tiff_->get();
    const qint64 block = qint64(TIFFIsTiled(file) ? TIFFTileSize64(file) : TIFFStripSize64(file));
    return qint64(bandRows_) * size_.width() * 4 + (block > 0 ? block * tiff_->planes() : 0);
}

bool TiffRgbaBands::hasBlocks() const
{
    QList<int> planes;
    for (int p = 0; p < int(tiff_->planes()); ++p)
        planes.append(p);
    return tiff_->hasBlocks(planes);
}

// The blocks libtiff decodes for rows [top, top + rows), which start on a
// block's first row: each with the bytes it decodes to.
std::vector<TiffRgbaBands::Block> TiffRgbaBands::blocksOf(int top, int rows) const
{
    TIFF* file = tiff_->get();
    const bool tiled = TIFFIsTiled(file);
    quint32 across = quint32(size_.width());
    if (tiled)
        TIFFGetField(file, TIFFTAG_TILEWIDTH, &across);
    const qint64 full = qint64(tiled ? TIFFTileSize64(file) : TIFFStripSize64(file));
    std::vector<Block> blocks;
    for (quint16 plane = 0; plane < tiff_->planes(); ++plane)
        for (int y = top; y < top + rows; y += blockRows_)
            for (quint32 x = 0; across > 0 && x < quint32(size_.width()); x += across) {
                // The last strip is charged only for the rows left; a tile is always charged
                // whole.
                const int held = tiled ? blockRows_ : std::min(blockRows_, size_.height() - y);
                const quint32 index = tiled ? TIFFComputeTile(file, x, quint32(y), 0, plane)
                                            : TIFFComputeStrip(file, quint32(y), plane);
                blocks.push_back({index, tiled ? full : qint64(TIFFVStripSize64(file, quint32(held))), full});
            }
    return blocks;
}

const QRgb* TiffRgbaBands::read(int top)
{
    const int rows = std::min(bandRows_, size_.height() - top);
    const auto blocks = blocksOf(top, rows);
    for (const Block& block : blocks)
        if (!TiffBlockWork::chargeDecode(*tiff_, block.index, block.bytes))
            return nullptr;
    band_.resize(size_t(qsizetype(rows) * size_.width()));
    auto* raster = reinterpret_cast<quint32*>(band_.data());
    // libtiff fills the raster from row `top` down, `rows` high, the full width.
    image_->rgba.row_offset = top;
    image_->rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&image_->rgba, raster, quint32(size_.width()), quint32(rows)))
        return nullptr;
    for (const Block& block : blocks)
        if (!TiffBlockWork::endsWhole(*tiff_, block.index, block.bytes, block.fullBytes))
            return nullptr;
    // libtiff's packed pixels become QRgb in place: each element is read before it is written at
    // the same index.
    std::transform(raster, raster + band_.size(), band_.begin(), fromAbgr);
    return band_.data();
}
