#include "imaging/decode/heif/HeifFile.h"

#include "core/SourceBounds.h"
#include "imaging/base/ImageSize.h"
#include "imaging/colour/ColourProfiles.h"
#include "imaging/colour/ProfileBounds.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/exif/ExifColours.h"
#include "imaging/decode/heif/HeifItems.h"
#include "imaging/render/ImageResampler.h"

#include <QBuffer>
#include <QThread>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// libheif holds about 9 bytes a pixel while decoding to planar RGB (the
// HEVC decoder's own state included): more pixels than this would take the
// decode past the bound of one decode.
constexpr qint64 maxDecodedPixels = ImageSize::decodeMemoryLimit / 9;

// libheif sets up a HEVC decoder for every tile it decodes, about a
// millisecond here however small the tile: a 21-KB file naming one tiny tile
// 10,000 times takes seconds for a few megapixels. Cameras write a few large
// tiles (9 for 50 MP), phones tiles of 512 px (48 for 12 MP; some 455 reach
// the pixel bound, and a 200-MP photo would take 770): up to 1,024 tiles are
// taken. Tiles under 256 x 256 pixels appear only in small pictures, a few
// of them: of those at most 64, well under 0.1 s of set-up. A tile's size is
// the one it is coded at, which the decoder works on, whatever its "ispe"
// declares.
constexpr qint64 maxTiles = 1024;
constexpr qint64 smallTilePixels = 256 * 256;
constexpr qint64 maxSmallTiles = 64;

// Whether a picture of `size` is one libheif may make within the bound of
// one decode.
bool isDecodable(QSize size)
{
    return SourceBounds::isAcceptable(size) && qint64(size.width()) * size.height() <= maxDecodedPixels;
}

bool isAffordable(const HeifItems::Primary& primary)
{
    return primary.codedImages <= maxTiles
           && (primary.codedImages <= maxSmallTiles || primary.smallestPixels >= smallTilePixels);
}

// The primary image when the mapped file holds a HEVC still (see
// HeifItems), its boxes read in place.
std::optional<HeifItems::Primary> hevcStill(const RegularFile::Mapping& file)
{
    QBuffer device;
    device.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    if (!device.open(QIODevice::ReadOnly))
        return std::nullopt;
    return HeifItems::hevcStill(device);
}

// The planes of a decoded RGB image: 8 bits a sample, or 16 for deeper
// images (10 or 12 bits), which libheif leaves deep in planar output.
class PlanarRgb {
public:
    static std::optional<PlanarRgb> of(const heif_image* image, QSize size, bool alpha)
    {
        PlanarRgb planes;
        planes.width_ = size.width();
        const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
        for (int c = 0; c < (alpha ? 4 : 3); ++c) {
            Plane& plane = planes.planes_[c];
            plane.data = heif_image_get_plane_readonly(image, channels[c], &plane.stride);
            plane.bits = heif_image_get_bits_per_pixel_range(image, channels[c]);
            if (!plane.data || plane.bits < 1 || plane.bits > 16
                || heif_image_get_width(image, channels[c]) != size.width()
                || heif_image_get_height(image, channels[c]) != size.height())
                return std::nullopt;
            planes.deep_ = planes.deep_ || plane.bits > 8;
        }
        // Deep samples are read 16 bits wide: every plane must be deep then.
        for (int c = 0; c < (alpha ? 4 : 3) && planes.deep_; ++c)
            if (planes.planes_[c].bits <= 8)
                return std::nullopt;
        planes.alpha_ = alpha;
        return planes;
    }

    // Row `y` as 8-bit pixels, premultiplied where there is alpha (the
    // stored colour already is when `premultiplied`).
    void pack(int y, QRgb* out, bool premultiplied) const
    {
        if (deep_)
            packRow<uint16_t>(y, out, premultiplied);
        else
            packRow<uint8_t>(y, out, premultiplied);
    }

private:
    struct Plane {
        const uint8_t* data = nullptr;
        int stride = 0;
        int bits = 8;
    };

    template <typename Sample>
    void packRow(int y, QRgb* out, bool premultiplied) const
    {
        const Sample* rows[4] = {};
        for (int c = 0; c < (alpha_ ? 4 : 3); ++c)
            rows[c] = reinterpret_cast<const Sample*>(planes_[c].data + qsizetype(y) * planes_[c].stride);
        auto eight = [this](int c, Sample value) {
            if constexpr (sizeof(Sample) == 1)
                return int(value);
            const int max = (1 << planes_[c].bits) - 1;
            return (std::min<int>(value, max) * 255 + max / 2) / max;
        };
        for (int x = 0; x < width_; ++x) {
            const int r = eight(0, rows[0][x]), g = eight(1, rows[1][x]), b = eight(2, rows[2][x]);
            if (!alpha_) {
                out[x] = qRgb(r, g, b);
            } else {
                const int a = eight(3, rows[3][x]);
                out[x] = premultiplied ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a)
                                       : qPremultiply(qRgba(r, g, b, a));
            }
        }
    }

    Plane planes_[4];
    int width_ = 0;
    bool alpha_ = false;
    bool deep_ = false;
};

// The tone curve an nclx transfer code stands for. Video-style codes (BT.709,
// BT.601, BT.2020) are shown with the sRGB curve, as still images carrying them
// are meant; PQ and HLG signals are shown as SDR values, without tone mapping.
ColourProfiles::ToneCurve toneCurve(heif_transfer_characteristics transfer)
{
    using Kind = ColourProfiles::ToneCurve::Kind;
    switch (transfer) {
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        return {Kind::power, 2.2};
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        return {Kind::power, 2.8};
    case heif_transfer_characteristic_linear:
        return {Kind::power, 1.0};
    default:
        return {Kind::srgb, 1.0};
    }
}

using NclxCodes = std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)>;

// The nclx codes the image states; null when they cannot be read.
NclxCodes nclxCodes(const heif_image_handle* handle)
{
    heif_color_profile_nclx* codes = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &codes);
    // libheif hands out the codes also when it errs on ones it does not
    // know (reserved or unassigned): they are ours to free either way.
    NclxCodes nclx(codes, heif_nclx_color_profile_free);
    if (error.code != heif_error_Ok)
        nclx.reset();
    return nclx;
}

// Codes that leave both the primaries and the curve unspecified say
// nothing of the colours (such a box is written for its matrix and range
// alone): as without a box, what EXIF states holds.
bool statesNothing(const heif_color_profile_nclx& nclx)
{
    return nclx.color_primaries == heif_color_primaries_unspecified
           && nclx.transfer_characteristics == heif_transfer_characteristic_unspecified;
}

// Grey samples take only the curve: primaries have no grey to act on.
QByteArray nclxProfile(const heif_color_profile_nclx& nclx, bool grey)
{
    const ColourProfiles::ToneCurve curve = toneCurve(nclx.transfer_characteristics);
    if (grey)
        return ColourProfiles::grey(curve);
    const ColourProfiles::Primaries primaries{
        nclx.color_primary_white_x, nclx.color_primary_white_y, nclx.color_primary_red_x,
        nclx.color_primary_red_y,   nclx.color_primary_green_x, nclx.color_primary_green_y,
        nclx.color_primary_blue_x,  nclx.color_primary_blue_y};
    return ColourProfiles::rgb(primaries, curve);
}

} // namespace

bool HeifFile::isHeif(QByteArrayView file)
{
    const QByteArrayView head = file.first(std::min<qsizetype>(file.size(), 64));
    // libheif answers "maybe" for the brand "mif1" (images in any coding),
    // which many cameras and phones write; opening the file settles it.
    return head.size() >= 12
           && heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()), int(head.size())) != heif_filetype_no;
}

std::optional<HeifFile> HeifFile::open(std::shared_ptr<const RegularFile::Mapping> mapping)
{
    // The file is read from memory: libheif reads a box a few bytes at a
    // time, which through the descriptor made a call per byte or so of a
    // large colour profile. libheif would also decode other codings (AV1,
    // JPEG): only HEVC stills are photos here.
    HeifFile file;
    file.bytes_ = std::move(mapping);
    const auto primary = file.bytes_ ? hevcStill(*file.bytes_) : std::nullopt;
    // A grid with pixels no tile covers would show memory libheif never
    // wrote; coded data cut short or filled out would show the decoder's
    // guesses for the rest; tiles or alpha coded larger than their picture
    // would have the decoder work on pixels nobody sees.
    if (!primary || !isAffordable(*primary) || !primary->covered || !primary->whole || !primary->sized
        || !isDecodable(primary->shown))
        return std::nullopt;
    file.grey_ = primary->grey;
    file.shown_ = primary->shown;
    file.codedPixels_ = primary->codedPixels;
    file.pictureBytes_ = primary->pictureBytes;
    file.context_.reset(heif_context_alloc(), heif_context_free);
    heif_context_set_maximum_image_size_limit(file.context_.get(), SourceBounds::maxSourceSide);
    // Tiles coded larger than their grid declares overlap their neighbours:
    // decoded in parallel, which one shows along a seam would change from
    // run to run. Laid one at a time in order, each shows cut to the size the
    // grid declares.
    heif_context_set_max_decoding_threads(file.context_.get(), primary->overlapping ? 0 : QThread::idealThreadCount());
    if (heif_context_read_from_memory_without_copy(file.context_.get(), file.bytes_->data(),
                                                   size_t(file.bytes_->size()), nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(file.context_.get(), &handle).code != heif_error_Ok || !handle)
        return std::nullopt;
    file.handle_.reset(handle, heif_image_handle_release);
    file.size_ = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (!isDecodable(file.size_))
        return std::nullopt;
    return file;
}

qint64 HeifFile::pixels() const
{
    return std::max(qint64(size_.width()) * size_.height(), qint64(shown_.width()) * shown_.height());
}

QImage HeifFile::decode(const QRectF& region, const std::function<QSize(QSize decoded)>& sizeFor) const
{
    // libheif decodes a grid's tiles, and the alpha with them, in one call:
    // the work is charged before it starts, from the parameter sets the
    // decoder will be handed.
    if (!DecodeWork::chargeCurrent(DecodeWork::Kind::codedPixels, codedPixels_)
        || !DecodeWork::chargeCurrent(DecodeWork::Kind::allocatedBytes, pictureBytes_))
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    // Planar RGB, the form libheif makes with the least memory; rows are
    // interleaved strip by strip as the resampler reads them.
    if (heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB, heif_chroma_444, options.get()).code
            != heif_error_Ok
        || !decoded)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
    const QSize size(heif_image_get_width(decoded, heif_channel_R), heif_image_get_height(decoded, heif_channel_R));
    const auto planes = PlanarRgb::of(decoded, size, alpha);
    if (!planes || !SourceBounds::isAcceptable(size))
        return {};
    const QSize outSize = sizeFor(size);
    if (outSize.isEmpty())
        return {};
    QImage out(outSize, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle_.get());
    auto row = [&](int y, uint8_t* scratch) -> const uint8_t* {
        planes->pack(y, reinterpret_cast<QRgb*>(scratch), premultiplied);
        return scratch;
    };
    ImageResampler::resample(size, row, ImageSize::pixels(region, size), out);
    return out;
}

QByteArray HeifFile::colourProfile() const
{
    // An ICC profile ("prof" or "rICC") says more than nclx codes when a file has both.
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle_.get());
    if (size > 0 && qint64(size) <= ProfileBounds::maxProfileBytes) {
        QByteArray icc(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle_.get(), icc.data()).code == heif_error_Ok)
            return icc;
    }
    // Cameras that embed no profile may still state Adobe RGB in EXIF.
    if (heif_image_handle_get_color_profile_type(handle_.get()) == heif_color_profile_type_not_present)
        return ExifColours::profile(exifTiffData());
    const NclxCodes nclx = nclxCodes(handle_.get());
    if (nclx && statesNothing(*nclx))
        return ExifColours::profile(exifTiffData());
    return nclx ? nclxProfile(*nclx, grey_) : QByteArray();
}

ColourConversion::Samples HeifFile::samples() const
{
    return grey_ ? ColourConversion::Samples::grey : ColourConversion::Samples::rgb;
}

QByteArray HeifFile::exifTiffData() const
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle_.get(), "Exif");
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(count);
    heif_image_handle_get_list_of_metadata_block_IDs(handle_.get(), "Exif", ids.data(), count);
    const size_t size = heif_image_handle_get_metadata_size(handle_.get(), ids[0]);
    if (size < 4 || size > size_t(64) * 1024 * 1024)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle_.get(), ids[0], block.data()).code != heif_error_Ok)
        return {};
    // The block starts with the offset of the TIFF header behind these 4 bytes.
    const quint32 offset = qFromBigEndian<quint32>(block.constData());
    if (offset > size - 4)
        return {};
    return block.mid(qsizetype(4 + offset));
}
