#include "imaging/decode/ImageDecoder.h"

#include "core/SourceBounds.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/DecodeBuffers.h"
#include "imaging/decode/EmbeddedProfile.h"
#include "imaging/decode/ExifOrientation.h"
#include "imaging/decode/HeifFile.h"
#include "imaging/decode/ImageSize.h"
#include "imaging/decode/JpegReader.h"
#include "imaging/decode/PngReader.h"
#include "imaging/decode/StoredSamples.h"
#include "imaging/decode/TiffFile.h"
#include "imaging/decode/TiffReader.h"
#include "imaging/decode/TiffTags.h"
#include "imaging/render/ImageResampler.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

namespace {

// Qt's readers set up once. Qt refuses single allocations above 128 MB by
// default, which a full-size decode of a large photo exceeds; the
// source-size check bounds what is asked. Qt's TIFF plug-in leaves libtiff's
// warnings and errors to the library's global handlers, which print them: a
// damaged photo is not worth a line on the terminal (our own libtiff use
// has quiet handlers of its own).
void prepareQtReaders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(int(ImageSize::decodeMemoryLimit >> 20));
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    });
}

// A TIFF reaches a reader only once its header is known to fit the decode
// bound and its image data is all in the file: Qt's TIFF reader opens
// libtiff without any cap on what it allocates, and libtiff fills an
// uncompressed strip a writer never wrote with the file's first bytes.
bool passesTiffChecks(const RegularFile& file)
{
    const QByteArray start = file.read(0, 4);
    const bool bigTiff = start == QByteArrayView("II+\0", 4) || start == QByteArrayView("MM\0+", 4);
    return !(TiffTags::isTiff(start) || bigTiff) || TiffReader::isWithinBounds(TiffFile(file));
}

// A file opened for Qt's readers.
class QtSource {
public:
    explicit QtSource(const RegularFile& file)
    {
        prepareQtReaders();
        if (file.read(0, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8) && (mapping_ = file.map())) {
            buffer_.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(mapping_->data()),
                                                    qsizetype(mapping_->size())));
            buffer_.open(QIODevice::ReadOnly);
            reader_.setDevice(&buffer_);
        } else if (file.openDevice(device_)) {
            reader_.setDevice(&device_);
        }
        reader_.setDecideFormatFromContent(true);
        reader_.setAutoTransform(true);
    }
    QImageReader& reader() { return reader_; }
    // The PNG as PngReader gets it, a view of the file's mapping; empty for other formats.
    QByteArrayView png() const { return buffer_.data(); }

private:
    std::shared_ptr<const RegularFile::Mapping> mapping_;
    QBuffer buffer_;
    QFile device_;
    QImageReader reader_;
};

// `size` on the other side of `transformation`, stored to upright or back:
// transposed by a quarter turn.
QSize turnedSize(QSize size, QImageIOHandler::Transformations transformation)
{
    return transformation & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

struct Header {
    QSize rawSize; // as stored, before the orientation is applied
    QImageIOHandler::Transformations transformation;
    // What the reader leaves for us to apply after its read: all of
    // `transformation` for PNG and WebP, whose EXIF Qt ignores.
    QImageIOHandler::Transformations afterRead;
    QByteArray format; // as Qt's reader names it: "jpeg", "tiff", ...
    QSize upright() const { return turnedSize(rawSize, transformation); }
};

// Qt's readers apply the EXIF orientation of JPEG and TIFF but ignore a
// PNG's eXIf and a WebP's EXIF: for those the orientation is read here and
// Qt's reader told to apply none, so that it is applied exactly once. A
// PNG's eXIf counts only before the image data, as browsers have it. A
// PNG's header is read by PngReader, which decodes it too.
std::optional<Header> readHeader(QtSource& source, const RegularFile& file)
{
    QImageReader& reader = source.reader();
    Header header;
    header.format = reader.format();
    header.rawSize = header.format == "png" ? PngReader::size(source.png()).value_or(QSize()) : reader.size();
    if (!SourceBounds::isAcceptable(header.rawSize))
        return std::nullopt;
    if (header.format == "png" || header.format == "webp") {
        reader.setAutoTransform(false);
        header.transformation = header.afterRead = ExifOrientation::of(file);
    } else {
        header.transformation = reader.transformation();
    }
    return header;
}

// The stored orientation applied as Qt's readers apply it: mirror and flip
// first, then a quarter turn clockwise.
QImage oriented(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// A region of the upright image (fractions) in the stored image's fractions.
QRectF storedRegion(const QRectF& upright, QImageIOHandler::Transformations transformation)
{
    QRectF r = upright;
    if (transformation & QImageIOHandler::TransformationRotate90) // upright (u, v) was (v, 1 - u)
        r = QRectF(upright.top(), 1 - upright.right(), upright.height(), upright.width());
    if (transformation & QImageIOHandler::TransformationMirror)
        r.moveLeft(1 - r.right());
    if (transformation & QImageIOHandler::TransformationFlip)
        r.moveTop(1 - r.bottom());
    return r;
}

// The size the whole image must be decoded at so that `region` comes out at
// `size` without enlarging, never more than `full`.
QSize neededWhole(const QRectF& region, QSize size, QSize full)
{
    const double w = std::ceil(size.width() / std::max(region.width(), 1e-9) - 1e-6);
    const double h = std::ceil(size.height() / std::max(region.height(), 1e-9) - 1e-6);
    return QSize(int(std::min<double>(w, full.width())), int(std::min<double>(h, full.height())));
}

QImage newImage(DecodeBuffers* buffers, QSize size, QImage::Format format)
{
    return buffers ? buffers->image(size, format) : QImage(size, format);
}

// The rows of `stored` (4 bytes a pixel) as they read once `transformation`
// turns it upright, as `oriented` would: each is a run of stored pixels from
// a first one by a fixed step, so no upright copy of the image is made.
ImageResampler::RowSource uprightRows(const QImage& stored, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    const int width = turned ? stored.height() : stored.width();
    const qsizetype line = stored.bytesPerLine();
    return [&stored, mirror, flip, turned, width, line](int y, uint8_t* scratch) -> const uint8_t* {
        int x0, y0; // the stored pixel the upright row starts at
        qsizetype step; // bytes to the next one
        if (turned) { // upright (x, y) comes from (y, height - 1 - x), then mirrored and flipped
            x0 = mirror ? stored.width() - 1 - y : y;
            y0 = flip ? 0 : stored.height() - 1;
            step = flip ? line : -line;
        } else {
            x0 = mirror ? stored.width() - 1 : 0;
            y0 = flip ? stored.height() - 1 - y : y;
            step = mirror ? -4 : 4;
        }
        const uint8_t* from = stored.constScanLine(y0) + 4 * qsizetype(x0);
        if (step == 4)
            return from;
        for (int x = 0; x < width; ++x, from += step)
            std::memcpy(scratch + 4 * qsizetype(x), from, 4);
        return scratch;
    };
}

// `region` (fractions of the upright image) of a decoded image at `size`, in
// `buffers` when given; the image as stored, `transformation` turning it upright.
QImage resampledRegion(const QImage& image, const QRectF& region, QSize size, DecodeBuffers* buffers,
                       QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    const QImage source = ImageSize::normalized(image);
    QImage out = newImage(buffers, size, source.format());
    if (out.isNull())
        return out;
    const QSize upright = turnedSize(source.size(), transformation);
    ImageResampler::resample(upright, uprightRows(source, transformation), ImageSize::pixels(region, upright), out);
    return out;
}

// The whole image decoded at least at `need` (upright) where the format can
// scale while decoding (Qt's JPEG and WebP readers), else whole; upright
// but for what the header leaves to apply after the read.
QImage readWithQt(QtSource& source, const Header& header, QSize need)
{
    QImageReader& reader = source.reader();
    if (need != header.upright() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(turnedSize(need, header.transformation)); // stored coordinates
    if (qint64(header.rawSize.width()) * header.rawSize.height() * 4 > ImageSize::decodeMemoryLimit)
        return {};
    return ImageSize::normalized(reader.read());
}

// What a decode produces: `region` (fractions of the upright image) at the
// size `sizeFor` picks from the upright size, in `buffers` when given.
struct Target {
    QRectF region;
    std::function<QSize(QSize upright)> sizeFor;
    DecodeBuffers* buffers = nullptr;
};

using ColourConversion::Samples;

// The colours of a decode holding the file's grey or RGB samples turned to
// sRGB through the file's profile, when one of their colour space.
void toSrgb(QImage& image, const QByteArray& icc, std::optional<Samples> samples)
{
    if (samples)
        ColourConversion::toSrgb(image, icc, *samples);
}

// The image a streaming reader fills at `size` (upright), in stored
// coordinates; in `buffers` only when no turn follows.
QImage storedCanvas(const Header& header, const Target& target, QSize size,
                    QImage::Format format = QImage::Format_RGB32)
{
    return newImage(header.transformation ? nullptr : target.buffers, turnedSize(size, header.transformation), format);
}

// A JPEG through the streaming reader, in stored coordinates, turned upright
// at the small size; nothing when the reader leaves the file to Qt's.
std::optional<QImage> readJpeg(const RegularFile& file, const Header& header, const Target& target, QSize size,
                               const QByteArray& icc, std::optional<Samples> samples)
{
    QImage out = storedCanvas(header, target, size);
    if (out.isNull())
        return QImage();
    // CMYK goes through the file's own profile; without a usable one, Qt's
    // reader converts it as it always has.
    const auto cmyk = ColourConversion::CmykConversion::of(icc);
    const auto outcome = JpegReader::read(file, storedRegion(target.region, header.transformation), out,
                                          cmyk ? JpegReader::Cmyk::asSamples : JpegReader::Cmyk::refused);
    switch (outcome) {
    case JpegReader::Outcome::unreadable:
        return QImage();
    case JpegReader::Outcome::decoded:
        toSrgb(out, icc, samples);
        break;
    case JpegReader::Outcome::decodedCmyk:
    case JpegReader::Outcome::decodedCmykInverted:
        if (!cmyk || !cmyk->toSrgb(out, outcome == JpegReader::Outcome::decodedCmykInverted))
            return QImage();
        break;
    case JpegReader::Outcome::notForThisReader:
        // Qt's reader would fill out a file cut short with grey.
        return JpegReader::isWhole(file) ? std::nullopt : std::optional(QImage());
    }
    return oriented(std::move(out), header.transformation);
}

// A PNG through PngReader a band of rows at a time, in stored coordinates,
// converted and turned upright as readJpeg; nothing when it must be read
// whole (an interlaced one).
std::optional<QImage> readPng(QByteArrayView png, const Header& header, const Target& target, QSize size,
                              const QByteArray& icc, std::optional<Samples> samples)
{
    QImage out;
    const auto canvas = [&](QImage::Format format) { return storedCanvas(header, target, size, format); };
    switch (PngReader::readRegion(png, storedRegion(target.region, header.transformation), canvas, out)) {
    case PngReader::Outcome::unreadable:
        return QImage();
    case PngReader::Outcome::interlaced:
        return std::nullopt;
    case PngReader::Outcome::decoded:
        break;
    }
    toSrgb(out, icc, samples);
    return oriented(std::move(out), header.transformation);
}

// A TIFF through our own reader, which converts it to sRGB (through `icc`
// when it fits), as readJpeg; it reads every TIFF or none, so no TIFF
// reaches Qt's reader.
std::optional<QImage> readConvertedTiff(const RegularFile& file, const Header& header, const Target& target,
                                        QSize size, const QByteArray& icc)
{
    QImage out;
    const auto canvas = [&](QImage::Format format) { return storedCanvas(header, target, size, format); };
    const TiffFile tiff(file);
    switch (TiffReader::readConverted(tiff, icc, storedRegion(target.region, header.transformation), canvas, out)) {
    case TiffReader::Outcome::unreadable:
        return QImage();
    case TiffReader::Outcome::decoded:
        break;
    }
    return oriented(std::move(out), header.transformation);
}

QImage decodeHeif(const RegularFile& file, const Target& target)
{
    // The size comes from the decoded image: the container's size box may disagree with it.
    const auto heif = HeifFile::open(file);
    if (!heif)
        return {};
    QImage image = heif->decode(target.region, target.sizeFor);
    ColourConversion::toSrgb(image, heif->colourProfile(), heif->samples());
    return image;
}

// Every photo's pixels leave here in sRGB: each reader's result is
// converted from the file's own profile once, at the size asked for, the
// cheapest point (a 1400-px preview converts 2 MP, not the 24-MP source).
QImage decode(const RegularFile& file, const Target& target)
{
    if (!QRectF(0, 0, 1, 1).contains(target.region) || target.region.isEmpty())
        return {};
    if (HeifFile::isHeif(file))
        return decodeHeif(file, target);
    if (!passesTiffChecks(file))
        return {};
    QtSource source(file);
    const auto header = readHeader(source, file);
    if (!header)
        return {};
    const QSize size = target.sizeFor(header->upright());
    if (size.isEmpty())
        return {};
    const QByteArray icc = EmbeddedProfile::of(file);
    // The profile must describe what the file stores, whatever a reader turns it into.
    const std::optional<Samples> samples = StoredSamples::of(file);
    if (header->format == "jpeg") {
        if (auto jpeg = readJpeg(file, *header, target, size, icc, samples))
            return *jpeg;
    }
    if (header->format == "tiff") {
        if (auto tiff = readConvertedTiff(file, *header, target, size, icc))
            return *tiff;
    }
    if (header->format == "png") {
        if (auto png = readPng(source.png(), *header, target, size, icc, samples))
            return *png;
    }
    const QImage whole = header->format == "png"
                             ? PngReader::read(source.png())
                             : readWithQt(source, *header, neededWhole(target.region, size, header->upright()));
    if (whole.isNull())
        return {};
    QImage out = resampledRegion(whole, target.region, size, target.buffers, header->afterRead);
    toSrgb(out, icc, samples); // CMYK here was turned into RGB by Qt's reader: no profile describes that
    return out;
}

} // namespace

namespace ImageDecoder {

std::optional<QSize> uprightSize(const RegularFile& file)
{
    if (HeifFile::isHeif(file)) {
        const auto heif = HeifFile::open(file);
        return heif ? std::optional(heif->size()) : std::nullopt;
    }
    if (!passesTiffChecks(file))
        return std::nullopt;
    QtSource source(file);
    const auto header = readHeader(source, file);
    return header ? std::optional(header->upright()) : std::nullopt;
}

bool decodesReduced(const RegularFile& file)
{
    // JPEG by its first bytes, as Qt's reader recognises it.
    return file.read(0, 3) == QByteArray("\xFF\xD8\xFF", 3);
}

QImage regionOf(const QImage& image, const QRectF& region, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    return resampledRegion(image, region, size, nullptr);
}

QImage readRegion(const RegularFile& file, const QRectF& region, QSize size, DecodeBuffers* buffers)
{
    if (size.isEmpty() || !SourceBounds::isAcceptable(size))
        return {};
    return decode(file, {region, [size](QSize) { return size; }, buffers});
}

QImage read(const RegularFile& file, int maxPixel, QSize& wholeSize)
{
    wholeSize = QSize();
    const auto fitted = [&](QSize whole) {
        wholeSize = whole;
        return ImageSize::fitWithin(whole, maxPixel);
    };
    QImage image = decode(file, {QRectF(0, 0, 1, 1), fitted});
    if (image.isNull())
        wholeSize = QSize();
    return image;
}

QImage read(const RegularFile& file, int maxPixel)
{
    QSize ignored;
    return read(file, maxPixel, ignored);
}

std::optional<QSize> uprightSize(const QString& path)
{
    const auto file = RegularFile::open(path);
    return file ? uprightSize(*file) : std::nullopt;
}

QImage read(const QString& path, int maxPixel)
{
    const auto file = RegularFile::open(path);
    return file ? read(*file, maxPixel) : QImage();
}

QImage readRegion(const QString& path, const QRectF& region, QSize size, DecodeBuffers* buffers)
{
    const auto file = RegularFile::open(path);
    return file ? readRegion(*file, region, size, buffers) : QImage();
}

} // namespace ImageDecoder
