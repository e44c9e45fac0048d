#include "imaging/decode/TiffRgbaBands.h"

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
    image.rgba.orientation = ORIENTATION_TOPLEFT;
    quint32 rows = 0;
    if (TIFFIsTiled(file))
        TIFFGetField(file, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(file, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0 || image.rgba.width != quint32(size.width()) || image.rgba.height != quint32(size.height()))
        return nullptr;
    // Whole blocks a band, each decoded once.
    bands->blockRows_ = int(std::min<quint32>(rows, quint32(size.height())));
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

const QRgb* TiffRgbaBands::read(int top)
{
    const int rows = std::min(bandRows_, size_.height() - top);
    band_.resize(size_t(qsizetype(rows) * size_.width()));
    auto* raster = reinterpret_cast<quint32*>(band_.data());
    image_->rgba.row_offset = top;
    image_->rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&image_->rgba, raster, quint32(size_.width()), quint32(rows)))
        return nullptr;
    std::transform(raster, raster + band_.size(), band_.begin(), fromAbgr);
    return band_.data();
}
