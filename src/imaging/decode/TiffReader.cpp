#include "imaging/decode/TiffReader.h"

#include "imaging/decode/ImageSize.h"
#include "imaging/decode/TiffColours.h"
#include "imaging/decode/TiffFile.h"
#include "imaging/decode/TiffSamples.h"
#include "imaging/pipeline/ParallelStrips.h"
#include "imaging/render/ImageResampler.h"

#include <algorithm>
#include <vector>

namespace {

using ColourConversion::Samples;

// Samples a pixel a real photo has: its colour samples and a few extra
// ones (alpha, masks).
constexpr quint16 maxSamplesPerPixel = 8;

// Of a depth a real photo has, which is one our band reader reads.
bool isPlausibleSampleLayout(const TiffFile& tiff)
{
    const quint16 samples = tiff.field(TIFFTAG_SAMPLESPERPIXEL);
    return samples >= 1 && samples <= maxSamplesPerPixel
           && TiffSamples::readsDepth(tiff.field(TIFFTAG_BITSPERSAMPLE));
}

// The bytes of a strip or tile of every plane, as a reader holds them at
// once; 0 when libtiff finds the size overflows.
qint64 blockBytes(const TiffFile& tiff)
{
    const qint64 block = qint64(TIFFIsTiled(tiff.get()) ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get()));
    const bool planar = tiff.field(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    const qint64 planes = planar ? tiff.field(TIFFTAG_SAMPLESPERPIXEL) : 1;
    return block > 0 && block <= ImageSize::decodeMemoryLimit ? block * planes : 0;
}

// Whether every strip or tile has its bytes in the file. libtiff reads a
// block past the file's end as an error, but an uncompressed one a writer
// never wrote (no offset, no bytes) from the file's first bytes.
bool hasEveryBlock(const TiffFile& tiff)
{
    TIFF* file = tiff.get();
    const quint32 blocks = TIFFIsTiled(file) ? TIFFNumberOfTiles(file) : TIFFNumberOfStrips(file);
    const quint64 size = quint64(tiff.fileSize());
    for (quint32 i = 0; i < blocks; ++i) {
        int missing = 0;
        const quint64 offset = TIFFGetStrileOffsetWithErr(file, i, &missing);
        const quint64 bytes = TIFFGetStrileByteCountWithErr(file, i, &missing);
        if (missing || bytes == 0 || bytes > size || offset > size - bytes)
            return false;
    }
    return true;
}

// The space of the samples when our reader takes the file: CMYK and Lab
// of 8 or 16 bits (the depths their encodings are read in), and RGB and
// grey of any depth TiffSamples reads but those compressed as JPEG, which
// Qt's reader already reads right.
std::optional<TiffColours::Space> spaceReadHere(const TiffFile& tiff)
{
    const auto space = TiffColours::of(tiff);
    if (!space)
        return std::nullopt;
    if (TiffColours::isConverted(*space)) {
        const quint16 bits = tiff.field(TIFFTAG_BITSPERSAMPLE);
        return bits == 8 || bits == 16 ? space : std::nullopt;
    }
    const quint16 compression = tiff.field(TIFFTAG_COMPRESSION);
    return compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG ? std::nullopt : space;
}

// The whole image as Qt's reader holds it: 4 bytes a pixel, 8 for 16-bit
// samples, 16 for 32-bit ones; nothing for the files read here, a band at
// a time.
qint64 qtImageBytes(const TiffFile& tiff, QSize size)
{
    const auto space = spaceReadHere(tiff);
    if (space && TiffSamples::of(tiff, size, TiffColours::colours(*space)))
        return 0;
    return qint64(size.width()) * size.height() * 4 * std::max(1, tiff.field(TIFFTAG_BITSPERSAMPLE) / 8);
}

// Each band of rows converted to 8-bit pixels (CMYK, Lab and RGB or grey
// of more than 8 bits with a profile to sRGB, other RGB and grey as
// stored), on several cores, and handed to the resampler.
// Converted before it is resampled: the resampler holds four 8-bit
// channels, which would cut 16-bit samples to 8 bits and leave no room for
// alpha, and a CMYK profile's table is far from linear, so inks averaged
// first would not give the colours the photo has at full size.
class ConvertedBands {
public:
    ConvertedBands(TiffSamples& samples, const TiffColours& colours, QSize size)
        : samples_(samples), colours_(colours), size_(size)
    {
    }

    qint64 workingBytes() const
    {
        return samples_.workingBytes() + qint64(std::min(samples_.bandRows(), size_.height())) * size_.width() * 4;
    }

    // Pushes rows [first, end) into `stream`; false when a block is damaged.
    bool push(ImageResampler::RowStream& stream, int first, int end)
    {
        const int bandRows = samples_.bandRows();
        for (int top = first / bandRows * bandRows; top < end; top += bandRows) {
            const auto band = samples_.read(top);
            if (!band)
                return false;
            convert(*band);
            const int from = std::max(top, first), to = std::min(top + band->rows, end);
            const qsizetype stride = qsizetype(size_.width()) * 4;
            const auto* pixels = reinterpret_cast<const uint8_t*>(pixels_.data());
            stream.push(pixels + qsizetype(from - top) * stride, stride, from, to - from);
        }
        return true;
    }

private:
    void convert(const TiffSamples::Band& band)
    {
        const qsizetype width = size_.width();
        const int colours = samples_.colours();
        pixels_.resize(size_t(qsizetype(band.rows) * width));
        ParallelStrips::run(band.rows, [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                colours_.convert(band.colours + y * width * colours, band.alpha ? band.alpha + y * width : nullptr,
                                 pixels_.data() + y * width, int(width));
        });
    }

    TiffSamples& samples_;
    const TiffColours& colours_;
    QSize size_;
    std::vector<QRgb> pixels_;
};

} // namespace

namespace TiffReader {

std::optional<Samples> samples(const TiffFile& tiff)
{
    if (!tiff.get())
        return std::nullopt;
    switch (tiff.field(TIFFTAG_PHOTOMETRIC)) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        return Samples::grey;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_YCBCR:
        return Samples::rgb;
    case PHOTOMETRIC_SEPARATED:
        return TiffColours::of(tiff) == TiffColours::Space::cmyk ? std::optional(Samples::cmyk) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isWithinBounds(const TiffFile& tiff)
{
    if (!tiff.get() || !tiff.size() || !isPlausibleSampleLayout(tiff))
        return false;
    const qint64 block = blockBytes(tiff);
    return block > 0 && block + qtImageBytes(tiff, *tiff.size()) <= ImageSize::decodeMemoryLimit
           && hasEveryBlock(tiff);
}

Outcome readConverted(const TiffFile& tiff, const QByteArray& icc, const QRectF& region, const Canvas& canvas,
                      QImage& out)
{
    const auto space = tiff.get() ? spaceReadHere(tiff) : std::nullopt;
    if (!space)
        return Outcome::notForThisReader;
    const auto size = tiff.size();
    if (!size)
        return Outcome::unreadable;
    auto samples = TiffSamples::of(tiff, *size, TiffColours::colours(*space));
    if (!samples)
        return Outcome::notForThisReader;
    const bool alpha = samples->alpha() != TiffSamples::Alpha::none;
    out = canvas(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const TiffColours colours(*space, samples->bits(), samples->alpha(), icc);
    ConvertedBands bands(*samples, colours, *size);
    if (out.isNull() || bands.workingBytes() + qint64(out.sizeInBytes()) > ImageSize::decodeMemoryLimit)
        return Outcome::unreadable;
    const QSize stored = *size;
    ImageResampler::RowStream stream(stored, ImageSize::pixels(region, stored), out);
    const int first = std::min(stream.firstNeededRow(), stored.height());
    const int end = std::min(stream.endNeededRow(), stored.height());
    if (!bands.push(stream, first, end))
        return Outcome::unreadable;
    // RGB and grey not yet in sRGB take the file's profile as every photo
    // does, at the size asked.
    if (!colours.isInSrgb())
        ColourConversion::toSrgb(out, icc, TiffColours::colours(*space) == 1 ? Samples::grey : Samples::rgb);
    return Outcome::decoded;
}

} // namespace TiffReader
