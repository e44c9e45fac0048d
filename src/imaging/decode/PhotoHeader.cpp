#include "imaging/decode/PhotoHeader.h"

#include "core/SourceBounds.h"
#include "imaging/decode/exif/ExifOrientation.h"
#include "imaging/decode/exif/TiffTags.h"
#include "imaging/decode/heif/HeifFile.h"
#include "imaging/decode/jpeg/JpegSegments.h"
#include "imaging/decode/png/PngChunks.h"
#include "imaging/decode/png/PngReader.h"
#include "imaging/decode/tiff/TiffReader.h"

#include <QRect>
#include <QtEndian>

#include <webp/decode.h>

namespace {

using ColourConversion::Samples;
using Format = PhotoHeader::Format;

const QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);

// A frame header (SOF0...SOF15 but DHT, JPG and DAC, which share the range).
bool isFrame(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// What a frame header (SOFn) says, when libjpeg takes it: precision,
// height, width, the component count (1 to 10), then 3 bytes for each
// component, exactly; no side of 0.
struct JpegFrame {
    QSize size;
    int components;
};

std::optional<JpegFrame> jpegFrame(QByteArrayView data)
{
    if (data.size() < 6)
        return std::nullopt;
    const int components = uchar(data[5]);
    const QSize size(qFromBigEndian<quint16>(data.data() + 3), qFromBigEndian<quint16>(data.data() + 1));
    if (data.size() != 6 + 3 * components || components == 0 || components > 10 || size.isEmpty())
        return std::nullopt;
    return JpegFrame{size, components};
}

std::optional<Samples> fromComponents(int components)
{
    switch (components) {
    case 1:
        return Samples::grey;
    case 3:
        return Samples::rgb; // YCbCr or RGB
    case 4:
        return Samples::cmyk; // CMYK or YCCK
    default:
        return std::nullopt;
    }
}

std::optional<Samples> fromColourType(std::optional<int> type)
{
    switch (type.value_or(-1)) {
    case 0: // grey
    case 4: // grey and alpha
        return Samples::grey;
    case 2: // RGB
    case 3: // palette entries are RGB
    case 6: // RGB and alpha
        return Samples::rgb;
    default:
        return std::nullopt;
    }
}

// Whether a PNG text chunk's keyword names a raw EXIF profile: ImageMagick
// and exiv2 write "exif", older exiftool versions "APP1" (keywords are
// case-sensitive; exiftool and exiv2 read only these spellings).
bool namesRawExif(const PngChunks::Chunk& chunk)
{
    const auto keyword = PngChunks::textKeyword(chunk);
    const QByteArrayView exif("Raw profile type exif"), app1("Raw profile type APP1");
    return keyword && (*keyword == exif || *keyword == app1);
}

} // namespace

PhotoHeader::Format PhotoHeader::formatOf(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView("\xFF\xD8", 2))) // as Qt's reader tells a JPEG
        return Format::jpeg;
    if (head.startsWith(pngSignature))
        return Format::png;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == QByteArrayView("WEBP"))
        return Format::webp;
    if (TiffTags::isTiff(head.first(std::min<qsizetype>(head.size(), 12))))
        return Format::tiff;
    if (HeifFile::isHeif(head))
        return Format::heif;
    if (head.startsWith("BM")) // as Qt's reader tells a BMP
        return Format::bmp;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Format::gif;
    return Format::other;
}

PhotoHeader::Format PhotoHeader::formatOf(const RegularFile& file)
{
    return formatOf(file.read(0, formatBytes));
}

PhotoHeader PhotoHeader::read(const RegularFile& file)
{
    PhotoHeader header;
    header.mapping_ = file.map();
    if (!header.mapping_)
        return header;
    header.bytes_ = QByteArrayView(header.mapping_->data(), header.mapping_->size());
    header.format_ = formatOf(header.bytes_);
    switch (header.format_) {
    case Format::jpeg:
        header.readJpeg();
        break;
    case Format::png:
        header.readPng();
        break;
    case Format::webp:
        header.readWebp();
        break;
    case Format::tiff:
        header.readTiff();
        break;
    case Format::gif:
        header.readGif();
        break;
    case Format::heif:
    case Format::bmp:
    case Format::other:
        break;
    }
    if (header.storedSize_ && !SourceBounds::isAcceptable(*header.storedSize_))
        header.storedSize_.reset();
    if (!header.storedSize_ || (header.firstFrame_ && !SourceBounds::isAcceptable(*header.firstFrame_)))
        header.firstFrame_.reset();
    return header;
}

QByteArray PhotoHeader::profile() const
{
    return colours_.profile(pixelExif_, format_ == Format::png && samples_ == Samples::grey);
}

// An EXIF block within a JPEG, PNG or WebP: TIFF data, behind the
// "Exif\0\0" mark some writers keep even where the container already says
// what the chunk is, and always classic TIFF (BigTIFF is a file's form).
// `statesPixels`: whether its orientation and colour space apply.
void PhotoHeader::setExif(QByteArrayView block, bool statesPixels)
{
    const QByteArrayView mark("Exif\0\0", 6);
    const QByteArrayView tiff = block.startsWith(mark) ? block.sliced(mark.size()) : block;
    exif_ = TiffTags::isClassic(tiff) ? tiff : QByteArrayView();
    pixelExif_ = statesPixels ? exif_ : QByteArrayView();
    orientation_ = ExifOrientation::of(pixelExif_);
}

// JPEG, walked as libjpeg reads it: its one frame header gives the size and
// samples, the first APP1 "Exif" the EXIF data, the APP2 chunks the ICC
// profile, wherever they stand before the image data. Only a file whose
// walk reaches a scan after exactly one frame libjpeg takes has a size:
// libjpeg refuses a second frame, a scan before any, and no scan at all.
void PhotoHeader::readJpeg()
{
    int frames = 0;
    std::optional<JpegFrame> frame;
    bool exifFound = false;
    const auto walk = JpegSegments::eachBeforeData(bytes_, [&](const JpegSegments::Segment& segment) {
        const QByteArrayView data = segment.data;
        if (isFrame(segment.marker)) {
            if (frames++ == 0)
                frame = jpegFrame(data);
        } else if (segment.marker == 0xE1 && !exifFound && data.startsWith(QByteArrayView("Exif\0\0", 6))) {
            exifFound = true;
            setExif(data);
        } else {
            colours_.addJpegSegment(segment);
        }
    });
    if (walk == JpegSegments::Walk::reachedScan && frames == 1 && frame) {
        storedSize_ = frame->size;
        samples_ = fromComponents(frame->components);
    }
}

// PNG: IHDR as libpng reads it, the colour chunks before the image data,
// and the EXIF block: the first eXIf whose CRC holds, else the first raw
// EXIF profile in a text chunk. Only an eXIf before the image data orients
// the picture and states its colours, as browsers apply it.
void PhotoHeader::readPng()
{
    storedSize_ = PngReader::size(bytes_);
    samples_ = fromColourType(PngChunks::colourType(bytes_));
    bool beforeData = true, exifFound = false;
    std::optional<PngChunks::Chunk> rawExif;
    PngChunks::each(bytes_, [&](const PngChunks::Chunk& chunk) {
        if (chunk.type == QByteArrayView("IDAT"))
            beforeData = false;
        else if (chunk.type == QByteArrayView("eXIf")) {
            if (!exifFound && PngChunks::crcHolds(chunk)) {
                exifFound = true;
                setExif(chunk.data, beforeData);
            }
        } else if (!rawExif && namesRawExif(chunk) && PngChunks::crcHolds(chunk))
            rawExif = chunk;
        else if (beforeData)
            colours_.addPngChunk(chunk);
        return beforeData || !exifFound;
    });
    if (exifFound || !rawExif)
        return;
    const auto text = PngChunks::text(*rawExif);
    const auto profile = text ? PngChunks::rawProfile(*text) : std::nullopt;
    if (!profile)
        return;
    decodedExif_ = *profile;
    setExif(decodedExif_, false);
}

// WebP: only an extended file (VP8X first) carries ICC and EXIF chunks,
// and only those its flags declare count, the first of each. Its size is
// the one libwebp reads, as Qt's reader does: the canvas of an extended
// file, on which an animation's first frame (its first ANMF chunk) is drawn.
void PhotoHeader::readWebp()
{
    samples_ = Samples::rgb;
    webp_ = WebpChunks::of(bytes_);
    if (webp_.icc)
        colours_.setProfile(*webp_.icc);
    if (webp_.exif)
        setExif(*webp_.exif);
    firstFrame_ = webp_.firstFrame;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes_.data()), size_t(bytes_.size()), &features)
        != VP8_STATUS_OK)
        return;
    storedSize_ = QSize(features.width, features.height);
    if (!features.has_animation)
        firstFrame_.reset();
    else if (!firstFrame_) // an animation of no frames: nothing to show
        storedSize_.reset();
}

// GIF: the logical screen, which Qt's reader allocates whole and draws the
// first frame on (a side of 0 is the first frame's reach), after the
// global colour table and the extensions before that frame.
void PhotoHeader::readGif()
{
    constexpr qsizetype screenAt = 6, flagsAt = 10, afterScreen = 13;
    if (bytes_.size() < afterScreen)
        return;
    const QSize screen(qFromLittleEndian<quint16>(bytes_.data() + screenAt),
                       qFromLittleEndian<quint16>(bytes_.data() + screenAt + 2));
    const uchar flags = uchar(bytes_[flagsAt]);
    qsizetype at = afterScreen + ((flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0);
    while (at < bytes_.size() && uchar(bytes_[at]) == 0x21) { // an extension: its label, then sub-blocks to an empty one
        at += 2;
        while (at < bytes_.size() && bytes_[at] != 0)
            at += 1 + uchar(bytes_[at]);
        ++at;
    }
    if (at + 10 > bytes_.size() || uchar(bytes_[at]) != 0x2C) // no image descriptor
        return;
    const auto field = [this, at](int offset) { return int(qFromLittleEndian<quint16>(bytes_.data() + at + offset)); };
    const QRect frame(field(1), field(3), field(5), field(7));
    firstFrame_ = frame.size();
    storedSize_ = QSize(screen.width() > 0 ? screen.width() : frame.left() + frame.width(),
                        screen.height() > 0 ? screen.height() : frame.top() + frame.height());
}

// TIFF: the one opened TiffFile answers for the image; the file is its own
// EXIF, its ICC tag (34675) of the first directory its profile.
void PhotoHeader::readTiff()
{
    constexpr quint16 iccTag = 34675;
    exif_ = pixelExif_ = bytes_;
    tiff_ = std::make_unique<TiffFile>(mapping_);
    const auto& directory = tiff_->directory();
    const auto icc = directory ? directory->find(iccTag) : std::nullopt;
    if (icc && (icc->type == 7 || icc->type == 1) && icc->count > 4)
        colours_.setProfile(icc->bytes);
    if (!tiff_->get())
        return;
    samples_ = TiffReader::samples(*tiff_);
    orientation_ = ExifOrientation::ofValue(tiff_->field(TIFFTAG_ORIENTATION));
    // Only a TIFF every reader can take within the decode bound has a size.
    if (TiffReader::isWithinBounds(*tiff_))
        storedSize_ = tiff_->size();
}
