#include "imaging/ImageDecoder.h"

#include "imaging/HeifFile.h"
#include "imaging/ImageSize.h"

#include <QImageReader>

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
    bool turned = false;
    QSize upright() const { return turned ? rawSize.transposed() : rawSize; }
};

std::optional<Header> readHeader(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    Header header;
    header.rawSize = reader.size();
    if (!ImageSize::isAcceptable(header.rawSize))
        return std::nullopt;
    header.turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    return header;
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
    // The scaled size is asked in stored coordinates; JPEG then decodes
    // DCT-scaled, at a fraction of the full cost.
    if (target != header->upright())
        reader.setScaledSize(header->turned ? target.transposed() : target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ImageSize::normalized(std::move(image));
}

} // namespace ImageDecoder
