#include "imaging/decode/tiff/TiffReader.h"

#include "imaging/base/ImageSize.h"
#include "imaging/base/ParallelStrips.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/tiff/TiffColours.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "imaging/decode/tiff/TiffRgbaBands.h"
#include "imaging/decode/tiff/TiffSamples.h"
#include "imaging/render/ImageResampler.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using ColourConversion::Samples;

// Luminance stored as its logarithm (LogLuv, LogL), whose samples are
// neither integers nor floating-point of 0...1.
bool isLogLuminance(const TiffFile& tiff)
{
    const quint16 photometric = tiff.field(TIFFTAG_PHOTOMETRIC);
    return photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL;
}

// Whether the file is read through libtiff's RGBA interface: YCbCr it does
// not hand over as RGB samples (any but JPEG-compressed, contiguous),
// old-style JPEG, of unsigned samples, and LogLuv and LogL, which libtiff
// turns into 8-bit RGB and grey (its 8-bit form of them).
bool isReadAsRgba(const TiffFile& tiff)
{
    if (isLogLuminance(tiff))
        return true;
    if (tiff.field(TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_UINT)
        return false;
    if (tiff.field(TIFFTAG_COMPRESSION) == COMPRESSION_OJPEG)
        return true;
    return tiff.field(TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_YCBCR
           && (tiff.field(TIFFTAG_COMPRESSION) != COMPRESSION_JPEG
               || tiff.field(TIFFTAG_PLANARCONFIG) != PLANARCONFIG_CONTIG);
}

// The space of the samples our band reader reads: CMYK and Lab of 8 or 16
// bits unsigned (the depths their encodings are read in); a palette of up
// to 16 bits; RGB and grey of any depth TiffSamples reads; and
// JPEG-compressed YCbCr, which libjpeg turns into RGB as it decodes. Signed
// samples are refused: no photo is stored so, and read as unsigned they
// wrap round.
std::optional<TiffColours::Space> spaceOf(const TiffFile& tiff)
{
    if (tiff.field(TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_YCBCR) {
        if (!TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            return std::nullopt;
        return TiffColours::Space::rgb;
    }
    const auto space = TiffColours::of(tiff);
    if (!space)
        return std::nullopt;
    const quint16 bits = tiff.field(TIFFTAG_BITSPERSAMPLE);
    const bool unsignedInt = tiff.field(TIFFTAG_SAMPLEFORMAT) == SAMPLEFORMAT_UINT;
    if (TiffColours::isConverted(*space))
        return unsignedInt && (bits == 8 || bits == 16) ? space : std::nullopt;
    if (*space == TiffColours::Space::palette)
        return unsignedInt && bits <= 16 ? space : std::nullopt;
    return space;
}

// Pixels a band of rows at a time from one of two sources: our own band
// reader through TiffColours, or libtiff's RGBA interface.
class Bands {
public:
    virtual ~Bands() = default;
    virtual bool hasAlpha() const = 0;
    virtual int bandRows() const = 0;
    // The bytes reading holds: the band, and every block libtiff or we
    // decode it from.
    virtual qint64 workingBytes() const = 0;
    virtual bool hasBlocks() const = 0;
    // Rows [top, top + bandRows()) (fewer at the bottom) one after the
    // other; null when a block is damaged.
    virtual const QRgb* read(int top) = 0;
    // RGB and grey stored as such, whose pixels are in the file's own colours.
    virtual std::optional<Samples> ownColours() const = 0;
};

// Each band of rows converted to 8-bit pixels (CMYK, Lab and RGB or grey
// of more than 8 bits with a profile to sRGB, other RGB and grey as
// stored), on several cores, and handed to the resampler.
// Converted before it is resampled: the resampler holds four 8-bit
// channels, which would cut 16-bit samples to 8 bits and leave no room for
// alpha, and a CMYK profile's table is far from linear, so inks averaged
// first would not give the colours the photo has at full size.
class ConvertedBands : public Bands {
public:
    ConvertedBands(TiffSamples samples, TiffColours colours, TiffColours::Space space, QSize size)
        : samples_(std::move(samples)), colours_(std::move(colours)), space_(space), size_(size)
    {
    }

    bool hasAlpha() const override { return samples_.alpha() != TiffSamples::Alpha::none; }
    int bandRows() const override { return std::min(samples_.bandRows(), size_.height()); }
    bool hasBlocks() const override { return samples_.hasBlocks(); }

    qint64 workingBytes() const override
    {
        return samples_.workingBytes() + qint64(bandRows()) * size_.width() * 4;
    }

    const QRgb* read(int top) override
    {
        const auto band = samples_.read(top);
        if (!band)
            return nullptr;
        convert(*band);
        return pixels_.data();
    }

    std::optional<Samples> ownColours() const override
    {
        if (colours_.isInSrgb())
            return std::nullopt;
        return TiffColours::colours(space_) == 1 && space_ != TiffColours::Space::palette ? Samples::grey
                                                                                           : Samples::rgb;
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

    TiffSamples samples_;
    TiffColours colours_;
    TiffColours::Space space_;
    QSize size_;
    std::vector<QRgb> pixels_;
};

// RGB and grey without alpha, in the file's own colours or converted to
// sRGB as they are packed, and CMYK without alpha converted so: the band
// as the decoder packs it is the pixels themselves, handed to the
// resampler with no step between.
class PackedBands : public Bands {
public:
    PackedBands(TiffSamples samples, QSize size, bool inSrgb)
        : samples_(std::move(samples)), size_(size), inSrgb_(inSrgb)
    {
    }

    bool hasAlpha() const override { return false; }
    int bandRows() const override { return std::min(samples_.bandRows(), size_.height()); }
    qint64 workingBytes() const override { return samples_.workingBytes(); }
    bool hasBlocks() const override { return samples_.hasBlocks(); }
    const QRgb* read(int top) override { return samples_.readPacked(top); }
    std::optional<Samples> ownColours() const override
    {
        if (inSrgb_)
            return std::nullopt;
        return samples_.colours() == 1 ? Samples::grey : Samples::rgb;
    }

private:
    TiffSamples samples_;
    QSize size_;
    bool inSrgb_;
};

class RgbaBands : public Bands {
public:
    explicit RgbaBands(std::unique_ptr<TiffRgbaBands> rgba) : rgba_(std::move(rgba)) {}
    bool hasAlpha() const override { return rgba_->hasAlpha(); }
    int bandRows() const override { return rgba_->bandRows(); }
    qint64 workingBytes() const override { return rgba_->workingBytes(); }
    bool hasBlocks() const override { return rgba_->hasBlocks(); }
    const QRgb* read(int top) override { return rgba_->read(top); }
    std::optional<Samples> ownColours() const override { return Samples::rgb; }

private:
    std::unique_ptr<TiffRgbaBands> rgba_;
};

// The reader of the file's first image, when it is one read here; `icc`
// for CMYK's conversion.
std::unique_ptr<Bands> bandsOf(const TiffFile& tiff, QSize size, const QByteArray& icc)
{
    if (isReadAsRgba(tiff)) {
        auto rgba = TiffRgbaBands::of(tiff, size);
        return rgba ? std::make_unique<RgbaBands>(std::move(rgba)) : nullptr;
    }
    const auto space = spaceOf(tiff);
    if (!space)
        return nullptr;
    const bool palette = *space == TiffColours::Space::palette;
    auto samples = TiffSamples::of(tiff, size, TiffColours::colours(*space),
                                   palette ? TiffSamples::Values::indexes : TiffSamples::Values::scaled);
    if (!samples)
        return nullptr;
    auto colours = TiffColours::of(tiff, *space, samples->bits(), samples->alpha(), icc);
    if (!colours)
        return nullptr;
    // Grey and RGB in the file's own colours come out as stored, rounded
    // to 8 bits: packed as the decoder writes them, they are the pixels.
    const bool asStored = (*space == TiffColours::Space::rgb || *space == TiffColours::Space::grey)
                          && !colours->isInSrgb();
    if (asStored)
        if (auto packed = TiffSamples::of(tiff, size, TiffColours::colours(*space), TiffSamples::Values::packed))
            return std::make_unique<PackedBands>(std::move(*packed), size, false);
    // Those a conversion takes as they are (no alpha, black at zero) are
    // converted as they are packed, while each strip is fresh in the cache.
    if (const auto conversion = colours->plainConversion())
        if (auto packed = TiffSamples::of(tiff, size, TiffColours::colours(*space), TiffSamples::Values::packed,
                                          conversion))
            return std::make_unique<PackedBands>(std::move(*packed), size, true);
    return std::make_unique<ConvertedBands>(std::move(*samples), std::move(*colours), *space, size);
}

// The bands of a file read within the decode bound, its blocks all there;
// nothing for any other.
std::unique_ptr<Bands> readableBands(const TiffFile& tiff, const QByteArray& icc)
{
    const auto size = tiff.get() ? tiff.size() : std::nullopt;
    auto bands = size ? bandsOf(tiff, *size, icc) : nullptr;
    if (!bands || bands->workingBytes() > ImageSize::decodeMemoryLimit || !bands->hasBlocks())
        return nullptr;
    return bands;
}

// Pushes rows [first, end) into `stream`; false when a block is damaged.
bool push(Bands& bands, QSize size, ImageResampler::RowStream& stream, int first, int end)
{
    const int bandRows = bands.bandRows();
    const qsizetype stride = qsizetype(size.width()) * 4;
    for (int top = first / bandRows * bandRows; top < end; top += bandRows) {
        const QRgb* band = bands.read(top);
        if (!band)
            return false;
        const int from = std::max(top, first), to = std::min({top + bandRows, end, size.height()});
        const auto* pixels = reinterpret_cast<const uint8_t*>(band);
        stream.push(pixels + qsizetype(from - top) * stride, stride, from, to - from);
    }
    return true;
}

} // namespace

namespace TiffReader {

std::optional<Samples> samples(const TiffFile& tiff)
{
    if (!tiff.get())
        return std::nullopt;
    switch (tiff.field(TIFFTAG_PHOTOMETRIC)) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_LOGL:
        return Samples::grey;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_LOGLUV:
        return Samples::rgb;
    case PHOTOMETRIC_SEPARATED:
        return TiffColours::of(tiff) == TiffColours::Space::cmyk ? std::optional(Samples::cmyk) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isWithinBounds(const TiffFile& tiff)
{
    return readableBands(tiff, {}) != nullptr;
}

Outcome readConverted(const TiffFile& opened, const QByteArray& icc, const QRectF& region, const Canvas& canvas,
                      QImage& out, qint64* heldBytes)
{
    using Kind = DecodeWork::Kind;
    // A handle of the decode's own, whose every allocation libtiff caps by
    // what the decode's budget leaves, and whose directory it holds.
    const TiffFile tiff(opened);
    if (!tiff.get() || !DecodeWork::chargeCurrent(Kind::allocatedBytes, tiff.directoryBytes()))
        return Outcome::unreadable;
    const auto bands = readableBands(tiff, icc);
    // The blocks and bands held are ours, counted as allocated.
    if (!bands || !DecodeWork::chargeCurrent(Kind::allocatedBytes, bands->workingBytes()))
        return Outcome::unreadable;
    out = canvas(bands->hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const qint64 held = bands->workingBytes() + qint64(out.sizeInBytes());
    if (heldBytes)
        *heldBytes = held;
    if (out.isNull() || held > ImageSize::decodeMemoryLimit)
        return Outcome::unreadable;
    const QSize stored = *tiff.size();
    ImageResampler::RowStream stream(stored, ImageSize::pixels(region, stored), out);
    const int first = std::min(stream.firstNeededRow(), stored.height());
    const int end = std::min(stream.endNeededRow(), stored.height());
    if (!push(*bands, stored, stream, first, end))
        return Outcome::unreadable;
    // RGB and grey not yet in sRGB take the file's profile as every photo
    // does, at the size asked.
    if (const auto own = bands->ownColours())
        ColourConversion::toSrgb(out, icc, *own);
    return Outcome::decoded;
}

} // namespace TiffReader
