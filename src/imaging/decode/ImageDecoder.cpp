#include "imaging/decode/ImageDecoder.h"

#include "core/SourceBounds.h"
#include "imaging/base/ImageSize.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/DecodeBuffers.h"
#include "imaging/decode/PhotoHeader.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/heif/HeifFile.h"
#include "imaging/decode/jpeg/JpegReader.h"
#include "imaging/decode/png/PngReader.h"
#include "imaging/decode/qt/QtFormatReader.h"
#include "imaging/decode/tiff/TiffReader.h"
#include "imaging/decode/webp/WebpStream.h"
#include "imaging/render/ImageResampler.h"
#include "platform/LargePages.h"

#include <QTransform>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// `size` on the other side of `transformation`, stored to upright or back:
// transposed by a quarter turn.
QSize turnedSize(QSize size, QImageIOHandler::Transformations transformation)
{
    return transformation & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

using Format = PhotoHeader::Format;

// The stored size and orientation a decode works with.
struct Geometry {
    QSize stored; // before the orientation is applied
    QImageIOHandler::Transformations transformation;
    QSize upright() const { return turnedSize(stored, transformation); }
};

// The name of the reader of Qt's that decodes `format` (a JPEG only when
// our own reader leaves it, see readJpeg); empty for the formats our own
// readers take and the ones not read.
QByteArray qtFormat(Format format)
{
    switch (format) {
    case Format::webp:
        return "webp";
    case Format::bmp:
        return "bmp";
    case Format::gif:
        return "gif";
    case Format::jpeg:
        return "jpeg";
    case Format::png:
    case Format::tiff:
    case Format::heif:
    case Format::other:
        break;
    }
    return {};
}

// The header's answers; for a BMP, the size Qt's reader reads (it decodes
// it too) from the header's bytes.
std::optional<Geometry> geometryOf(const PhotoHeader& header)
{
    const std::optional<QSize> stored = header.format() == Format::bmp
                                            ? std::optional(QtFormatReader::size(header.bytes(), qtFormat(header.format())))
                                            : header.storedSize();
    if (!stored || !SourceBounds::isAcceptable(*stored))
        return std::nullopt;
    return Geometry{*stored, header.orientation()};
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
    return buffers ? buffers->image(size, format) : LargePages::image(size, format);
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
QImage storedCanvas(const Geometry& geometry, const Target& target, QSize size,
                    QImage::Format format = QImage::Format_RGB32)
{
    return newImage(geometry.transformation ? nullptr : target.buffers, turnedSize(size, geometry.transformation),
                    format);
}

// A JPEG through the streaming reader, from the header's bytes, in stored
// coordinates, turned upright at the small size; nothing when the reader
// leaves the file to Qt's.
std::optional<QImage> readJpeg(QByteArrayView jpeg, const Geometry& geometry, const Target& target, QSize size,
                               const QByteArray& icc, std::optional<Samples> samples)
{
    QImage out = storedCanvas(geometry, target, size);
    if (out.isNull())
        return QImage();
    // CMYK goes through the file's own profile; without a usable one, Qt's
    // reader converts it as it always has.
    const auto cmyk = ColourConversion::CmykConversion::of(icc);
    const auto outcome = JpegReader::read(jpeg, geometry.stored, storedRegion(target.region, geometry.transformation),
                                          out, cmyk ? JpegReader::Cmyk::asSamples : JpegReader::Cmyk::refused);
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
        return JpegReader::isWhole(jpeg) ? std::nullopt : std::optional(QImage());
    }
    return oriented(std::move(out), geometry.transformation);
}

// A PNG through PngReader, straight from the file's mapping, in stored
// coordinates, converted and turned upright as readJpeg.
QImage readPng(QByteArrayView png, const Geometry& geometry, const Target& target, QSize size,
               const QByteArray& icc, std::optional<Samples> samples)
{
    QImage out;
    const auto canvas = [&](QImage::Format format) { return storedCanvas(geometry, target, size, format); };
    const QRectF region = storedRegion(target.region, geometry.transformation);
    const auto outcome = PngReader::readRegion(png, region, icc, canvas, out);
    if (outcome == PngReader::Outcome::unreadable)
        return QImage();
    if (outcome == PngReader::Outcome::decoded)
        toSrgb(out, icc, samples);
    return oriented(std::move(out), geometry.transformation);
}

// A TIFF through our own reader, from the header's opened file, which
// converts it to sRGB (through `icc` when it fits), as readJpeg; it reads
// every TIFF or none, so no TIFF reaches Qt's reader.
QImage readConvertedTiff(const TiffFile& tiff, const Geometry& geometry, const Target& target,
                         QSize size, const QByteArray& icc)
{
    QImage out;
    const auto canvas = [&](QImage::Format format) { return storedCanvas(geometry, target, size, format); };
    switch (TiffReader::readConverted(tiff, icc, storedRegion(target.region, geometry.transformation), canvas, out)) {
    case TiffReader::Outcome::unreadable:
        return QImage();
    case TiffReader::Outcome::decoded:
        break;
    }
    return oriented(std::move(out), geometry.transformation);
}

QImage decodeHeif(const PhotoHeader& header, const Target& target)
{
    // The size comes from the decoded image: the container's size box may disagree with it.
    const auto heif = HeifFile::open(header.mapping());
    if (!heif)
        return {};
    DecodeWork work(heif->pixels());
    const DecodeWork::Scope scope(&work);
    QImage image = heif->decode(target.region, target.sizeFor);
    if (work.exceeded())
        return {};
    ColourConversion::toSrgb(image, heif->colourProfile(), heif->samples());
    return image;
}

// What our own readers make of the file; nothing when they leave it to
// Qt's reader.
std::optional<QImage> readOwn(const PhotoHeader& header, const Geometry& geometry, const Target& target, QSize size,
                              const QByteArray& icc)
{
    switch (header.format()) {
    case Format::jpeg:
        return readJpeg(header.bytes(), geometry, target, size, icc, header.samples());
    case Format::png:
        return readPng(header.bytes(), geometry, target, size, icc, header.samples());
    case Format::tiff:
        return readConvertedTiff(*header.tiff(), geometry, target, size, icc);
    case Format::heif:
    case Format::other:
        return QImage();
    case Format::webp:
    case Format::bmp:
    case Format::gif:
        break;
    }
    return std::nullopt;
}

// `decode` once the picture's size is known and its work budget open.
QImage decodeWithin(const PhotoHeader& header, const Geometry& geometry, const Target& target, QSize size)
{
    const QByteArray icc = header.profile();
    if (auto own = readOwn(header, geometry, target, size, icc))
        return *own;
    // Qt's reader is told to apply no orientation: it is the header's, applied here once.
    const QImage whole = QtFormatReader::read(
        header.bytes(), {qtFormat(header.format()), geometry.stored, header.firstFrame().value_or(QSize()),
                         neededWhole(target.region, size, geometry.upright()), geometry.transformation, false, size});
    if (whole.isNull())
        return {};
    QImage out = resampledRegion(whole, target.region, size, target.buffers, geometry.transformation);
    toSrgb(out, icc, header.samples()); // CMYK here was turned into RGB by Qt's reader: no profile describes that
    return out;
}

// Every photo's pixels leave here in sRGB: each reader's result is
// converted from the file's own profile once, at the size asked for, the
// cheapest point (a 1400-px preview converts 2 MP, not the 24-MP source).
// The header is read once, and every reader answers from it, reading its
// mapping of the file.
QImage decode(const PhotoHeader& header, const Target& target)
{
    if (!QRectF(0, 0, 1, 1).contains(target.region) || target.region.isEmpty())
        return {};
    if (header.format() == Format::heif)
        return decodeHeif(header, target);
    const auto geometry = geometryOf(header);
    if (!geometry)
        return {};
    if (header.format() == Format::webp && !WebpStream::isWhole(header.webp()))
        return {};
    const QSize size = target.sizeFor(geometry->upright());
    if (size.isEmpty())
        return {};
    // An animation's work is its first frame: the canvas it is drawn on is
    // only memory, charged as such.
    const QSize picture = header.firstFrame().value_or(geometry->stored);
    DecodeWork work(qint64(picture.width()) * picture.height());
    const DecodeWork::Scope scope(&work);
    QImage out = decodeWithin(header, *geometry, target, size);
    return work.exceeded() ? QImage() : out;
}

} // namespace

namespace ImageDecoder {

std::optional<QSize> uprightSize(const RegularFile& file)
{
    const PhotoHeader header = PhotoHeader::read(file);
    if (header.format() == Format::heif) {
        const auto heif = HeifFile::open(header.mapping());
        return heif ? std::optional(heif->size()) : std::nullopt;
    }
    const auto geometry = geometryOf(header);
    return geometry ? std::optional(geometry->upright()) : std::nullopt;
}

bool decodesReduced(const PhotoHeader& header)
{
    return header.format() == Format::jpeg;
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
    return decode(PhotoHeader::read(file), {region, [size](QSize) { return size; }, buffers});
}

QImage read(const PhotoHeader& header, int maxPixel, QSize& wholeSize)
{
    wholeSize = QSize();
    const auto fitted = [&](QSize whole) {
        wholeSize = whole;
        return ImageSize::fitWithin(whole, maxPixel);
    };
    QImage image = decode(header, {QRectF(0, 0, 1, 1), fitted});
    if (image.isNull())
        wholeSize = QSize();
    return image;
}

QImage read(const RegularFile& file, int maxPixel, QSize& wholeSize)
{
    return read(PhotoHeader::read(file), maxPixel, wholeSize);
}

QImage read(const PhotoHeader& header, int maxPixel)
{
    QSize ignored;
    return read(header, maxPixel, ignored);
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
