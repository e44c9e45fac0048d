#include "imaging/ImageDecoder.h"

#include "imaging/HeifFile.h"
#include "imaging/ImageSize.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <turbojpeg.h>

#include <climits>
#include <memory>
#include <mutex>

namespace {

// Qt refuses single allocations above 128 MB by default, which a full-size
// decode of a large photo exceeds; the source-size check bounds what is asked.
void raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(1024); });
}

struct Header {
    QSize rawSize;  // as stored, before the orientation is applied
    QImageIOHandler::Transformations transformation;
    bool isJpeg = false;
    bool turned() const { return transformation & QImageIOHandler::TransformationRotate90; }
    QSize upright() const { return turned() ? rawSize.transposed() : rawSize; }
};

std::optional<Header> readHeader(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    Header header;
    header.rawSize = reader.size();
    if (!ImageSize::isAcceptable(header.rawSize))
        return std::nullopt;
    header.transformation = reader.transformation();
    header.isJpeg = reader.format() == "jpeg";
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

// JPEG through TurboJPEG: straight into the image's memory at the smallest
// DCT scale (n/8) that still covers `target`, which costs far less than
// Qt's full decode plus a resample. Null when TurboJPEG cannot take the file
// (CMYK, damaged header); the caller then falls back to Qt.
QImage decodeJpeg(const QString& path, QSize target)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > INT_MAX)
        return {};
    const uchar* data = file.map(0, file.size());
    if (!data)
        return {};
    const auto size = static_cast<unsigned long>(file.size());
    std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colourspace) != 0
        || colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return {};
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    QSize scaled(width, height);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const QSize candidate(TJSCALED(width, f), TJSCALED(height, f));
        if (f.num <= f.denom && candidate.width() >= target.width() && candidate.height() >= target.height()
            && candidate.width() < scaled.width())
            scaled = candidate;
    }
    QImage image(scaled, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // A warning (a file cut short) still leaves a full image, grey where data was missing.
    if (tjDecompress2(decoder.get(), data, size, image.bits(), scaled.width(), int(image.bytesPerLine()),
                      scaled.height(), Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB, 0)
            != 0
        && tjGetErrorCode(decoder.get()) != TJERR_WARNING)
        return {};
    return image;
}

} // namespace

namespace ImageDecoder {

std::optional<QSize> uprightSize(const QString& path)
{
    if (HeifFile::isHeif(path)) {
        const auto file = HeifFile::open(path);
        return file ? std::optional(file->size()) : std::nullopt;
    }
    QImageReader reader(path);
    const auto header = readHeader(reader);
    return header ? std::optional(header->upright()) : std::nullopt;
}

QImage read(const QString& path, int maxPixel)
{
    if (HeifFile::isHeif(path)) {
        const auto file = HeifFile::open(path);
        return file ? file->decode(maxPixel) : QImage();
    }
    raiseAllocationLimit();
    QImageReader reader(path);
    const auto header = readHeader(reader);
    if (!header)
        return {};
    const QSize target = ImageSize::fitWithin(header->upright(), maxPixel);
    // Scaled sizes are in stored coordinates, before the orientation.
    const QSize storedTarget = header->turned() ? target.transposed() : target;
    if (header->isJpeg) {
        QImage image = decodeJpeg(path, storedTarget);
        if (!image.isNull()) {
            if (image.size() != storedTarget)
                image = image.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return oriented(std::move(image), header->transformation);
        }
    }
    if (target != header->upright())
        reader.setScaledSize(storedTarget);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ImageSize::normalized(std::move(image));
}

} // namespace ImageDecoder
