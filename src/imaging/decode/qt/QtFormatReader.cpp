#include "imaging/decode/qt/QtFormatReader.h"

#include "core/SourceBounds.h"
#include "imaging/base/ImageSize.h"
#include "imaging/decode/qt/BmpFile.h"

#include "imaging/decode/common/DecodeWork.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// Bits a pixel for a reader that does not say what it produces: the widest
// of Qt's integer formats (16 bits a channel).
constexpr int unknownFormatBits = 64;

qint64 imageBytes(QSize size, int bitsPerPixel)
{
    const qint64 rowBytes = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return rowBytes * std::max(size.height(), 0);
}

int bitsPerPixel(QImage::Format format)
{
    return format == QImage::Format_Invalid ? unknownFormatBits : QImage::toPixelFormat(format).bitsPerPixel();
}

// Whether the pipeline takes `format` as it is (ImageSize::normalized makes
// no copy).
bool isPipelineFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// The stored size for the upright `size`: a quarter turn swaps the sides.
QSize storedSize(QSize size, QImageIOHandler::Transformations orientation)
{
    return orientation & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

// Clears `areas` of `image` (Format_ARGB32_Premultiplied) to transparent.
void clear(QImage& image, const QList<QRect>& areas)
{
    const QRect bounds = image.rect();
    for (const QRect& area : areas) {
        const QRect r = area & bounds;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(image.scanLine(y) + 4 * qsizetype(r.left()), 0, 4 * size_t(r.width()));
    }
}

// Opens `device` for reading over `bytes` in place, without a copy: they
// outlive the device.
bool openOver(QBuffer& device, QByteArrayView bytes)
{
    device.setData(QByteArray::fromRawData(bytes.data(), bytes.size()));
    return device.open(QIODevice::ReadOnly);
}

} // namespace

namespace QtFormatReader {

void prepareReaders()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(ImageSize::decodeMemoryLimit >> 20)); });
}

qint64 peakBytes(const Footprint& footprint)
{
    const qint64 read = imageBytes(footprint.decoded, bitsPerPixel(footprint.format));
    const qint64 turned = footprint.turned ? read : 0;
    const qint64 frame = imageBytes(footprint.frame, 32);
    const qint64 converted = isPipelineFormat(footprint.format) ? 0 : imageBytes(footprint.decoded, 32);
    const qint64 out = imageBytes(footprint.out, 32);
    return std::max({read + std::max(turned, frame), read + converted, (converted ? converted : read) + out});
}

qint64 askedBytes(const Footprint& footprint)
{
    const qint64 read = imageBytes(footprint.decoded, bitsPerPixel(footprint.format));
    const qint64 converted = isPipelineFormat(footprint.format) ? 0 : imageBytes(footprint.decoded, 32);
    return read * (footprint.turned ? 2 : 1) + imageBytes(footprint.frame, 32) + converted
           + imageBytes(footprint.out, 32);
}

// A reader of `format` alone on `device`, which it never takes for another
// format, whatever the file's bytes say.
void open(QImageReader& reader, QIODevice& device, const QByteArray& format)
{
    reader.setDevice(&device);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QSize size(QByteArrayView file, const QByteArray& format)
{
    prepareReaders();
    QBuffer device;
    if (!openOver(device, file))
        return {};
    QImageReader reader;
    open(reader, device, format);
    return reader.size();
}

QImage read(QByteArrayView file, const Request& request)
{
    prepareReaders();
    if (!SourceBounds::isAcceptable(request.stored))
        return {};
    QBuffer device;
    if (!openOver(device, file))
        return {};
    QImageReader reader;
    open(reader, device, request.format);
    reader.setAutoTransform(request.readerTurns);
    QSize decoded = request.stored;
    const QSize need = storedSize(request.need, request.orientation);
    if (need != request.stored && need.isValid() && request.frame.isEmpty()
        && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(need);
        decoded = need;
    }
    // Qt's GIF and WebP readers say nothing of their image before they
    // decode (an animated WebP's reader allocates its canvas when asked):
    // they make 32-bit images, with alpha or without.
    const bool saysFormat = request.format == "bmp" || request.format == "jpeg";
    const QImage::Format format = saysFormat ? reader.imageFormat() : QImage::Format_ARGB32;
    const bool turned = request.readerTurns && request.orientation != QImageIOHandler::TransformationNone;
    const Footprint footprint{decoded, format, turned, request.out, request.frame};
    if (!DecodeWork::chargeCurrent(DecodeWork::Kind::allocatedBytes, askedBytes(footprint))
        || peakBytes(footprint) > ImageSize::decodeMemoryLimit)
        return {};
    QImage image;
    QList<QRect> undrawn;
    if (request.format == "bmp") {
        // Qt's BMP reader draws into the image it is handed when its size and
        // format are the ones it would make: cleared first, every pixel it
        // leaves is defined. A BMP holds no orientation to turn `undrawn`.
        const std::optional<QList<QRect>> areas = BmpFile::undrawnAreas(file);
        if (!areas)
            return {};
        undrawn = *areas;
        image = QImage(decoded, format);
        if (image.isNull())
            return {};
        image.fill(0);
    }
    if (!reader.read(&image))
        return {};
    if (!undrawn.isEmpty()) {
        // What the file leaves undrawn shows what lies under the picture.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        clear(image, undrawn);
    }
    return ImageSize::normalized(std::move(image));
}

} // namespace QtFormatReader
