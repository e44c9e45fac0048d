#include "imaging/ImageDecoder.h"

#include "imaging/DecodeBuffers.h"
#include "imaging/HeifFile.h"
#include "imaging/ImageResampler.h"
#include "imaging/ImageSize.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <turbojpeg.h>

#include <climits>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Everything one decode may hold at once: the decoder's own working memory
// and the decoded pixels.
constexpr qint64 decodeMemoryLimit = qint64(1) << 30;

// Qt refuses single allocations above 128 MB by default, which a full-size
// decode of a large photo exceeds; the source-size check bounds what is asked.
void raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(decodeMemoryLimit >> 20)); });
}

// A PNG with its text chunks left out, and cut at a chunk that claims more
// bytes than the file holds: Qt's reader would otherwise inflate a text
// chunk of any claimed size, before any check of ours, just to read the
// header. Pixels never live in text chunks.
QByteArray pngWithoutText(const QByteArray& png)
{
    QByteArray kept = png.left(8);
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12))
            break;
        const qsizetype chunk = 12 + qsizetype(length);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt")
            kept.append(png.constData() + at, chunk);
        at += chunk;
        if (type == "IEND")
            break;
    }
    return kept;
}

// A file opened for Qt's readers.
class QtSource {
public:
    explicit QtSource(const QString& path)
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
            buffer_.setData(pngWithoutText(file.readAll()));
            buffer_.open(QIODevice::ReadOnly);
            reader_.setDevice(&buffer_);
        } else {
            reader_.setFileName(path);
        }
        reader_.setDecideFormatFromContent(true);
        reader_.setAutoTransform(true);
    }
    QImageReader& reader() { return reader_; }

private:
    QBuffer buffer_;
    QImageReader reader_;
};

struct Header {
    QSize rawSize; // as stored, before the orientation is applied
    QImageIOHandler::Transformations transformation;
    bool isJpeg = false;
    bool turned() const { return transformation & QImageIOHandler::TransformationRotate90; }
    QSize upright() const { return turned() ? rawSize.transposed() : rawSize; }
};

std::optional<Header> readHeader(QImageReader& reader)
{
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

QRectF pixels(const QRectF& fractions, QSize size)
{
    return QRectF(fractions.x() * size.width(), fractions.y() * size.height(), fractions.width() * size.width(),
                  fractions.height() * size.height());
}

QImage newImage(DecodeBuffers* buffers, DecodeBuffers::Slot slot, QSize size, QImage::Format format)
{
    return buffers ? buffers->image(slot, size, format) : QImage(size, format);
}

// `region` (fractions) of a decoded image at `size`, in `buffers` when given.
QImage resampledRegion(const QImage& image, const QRectF& region, QSize size, DecodeBuffers* buffers)
{
    const QImage source = ImageSize::normalized(image);
    QImage out = newImage(buffers, DecodeBuffers::Slot::resampled, size, source.format());
    if (!out.isNull())
        ImageResampler::resample(source, pixels(region, source.size()), out);
    return out;
}

// Whether the JPEG's frames are progressive: those keep every DCT
// coefficient of the whole image in memory while decoding.
bool isProgressive(const uchar* data, qint64 size)
{
    qint64 at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        at += 2 + ((qint64(data[at + 2]) << 8) | data[at + 3]);
    }
    return false;
}

// Samples per pixel of each chroma subsampling, for the coefficient memory.
double samplesPerPixel(int subsampling)
{
    switch (subsampling) {
    case TJSAMP_444: return 3;
    case TJSAMP_422:
    case TJSAMP_440: return 2;
    case TJSAMP_GRAY: return 1;
    default: return 1.5;
    }
}

// Only the halvings (1/2, 1/4, 1/8) drop the DCT coefficients the smaller
// picture cannot hold; the other scales (3/4, 5/8, ...) fold the finest
// detail back as coarse bands (one-pixel stripes come out as 54...201 grey
// at 3/4), which no later filter can take out.
bool isCleanScale(tjscalingfactor f)
{
    return f.num == 1 && (f.denom == 1 || f.denom == 2 || f.denom == 4 || f.denom == 8);
}

enum class JpegOutcome { decoded, notForTurboJpeg, tooLarge };

// JPEG through TurboJPEG: straight into memory at the smallest clean DCT
// scale that still covers `need` (stored coordinates), which costs far less
// than a full decode plus a resample. `notForTurboJpeg` (CMYK, damaged
// header) leaves the file to Qt; `tooLarge` when the decode would need more
// than the memory limit.
JpegOutcome decodeJpeg(const QString& path, QSize need, DecodeBuffers* buffers, QImage& image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > INT_MAX)
        return JpegOutcome::notForTurboJpeg;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return JpegOutcome::notForTurboJpeg;
    const auto size = static_cast<unsigned long>(file.size());
    std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colourspace) != 0
        || colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return JpegOutcome::notForTurboJpeg;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    QSize scaled(width, height);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const QSize candidate(TJSCALED(width, f), TJSCALED(height, f));
        if (isCleanScale(f) && candidate.width() >= need.width() && candidate.height() >= need.height()
            && candidate.width() < scaled.width())
            scaled = candidate;
    }
    const qint64 coefficients = isProgressive(data, file.size())
                                    ? qint64(double(width) * height * samplesPerPixel(subsampling) * 2)
                                    : 0;
    if (coefficients + qint64(scaled.width()) * scaled.height() * 4 > decodeMemoryLimit)
        return JpegOutcome::tooLarge;
    image = newImage(buffers, DecodeBuffers::Slot::decoded, scaled, QImage::Format_RGB32);
    if (image.isNull())
        return JpegOutcome::tooLarge;
    // A warning (a file cut short) still leaves a full image, grey where data
    // was missing. Hostile progressive files with thousands of scans are cut off.
    if (tjDecompress2(decoder.get(), data, size, image.bits(), scaled.width(), int(image.bytesPerLine()),
                      scaled.height(), Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB,
                      TJFLAG_LIMITSCANS)
            != 0
        && tjGetErrorCode(decoder.get()) != TJERR_WARNING) {
        image = QImage();
        return JpegOutcome::tooLarge;
    }
    return JpegOutcome::decoded;
}

// The whole upright image decoded at least at `need` (upright) where the
// format can scale while decoding (Qt's JPEG and WebP readers), else whole.
QImage readWithQt(QtSource& source, const Header& header, QSize need)
{
    QImageReader& reader = source.reader();
    if (need != header.upright() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(header.turned() ? need.transposed() : need); // stored coordinates
    if (qint64(header.rawSize.width()) * header.rawSize.height() * 4 > decodeMemoryLimit)
        return {};
    return ImageSize::normalized(reader.read());
}

// What a decode produces: `region` (fractions of the upright image) at the
// size `sizeFor` picks from the upright size; with `buffers` the decode
// reuses their memory, and the result too when `resultInBuffers`.
struct Target {
    QRectF region;
    std::function<QSize(QSize upright)> sizeFor;
    DecodeBuffers* buffers = nullptr;
    bool resultInBuffers = false;
    DecodeBuffers* resultBuffers() const { return resultInBuffers ? buffers : nullptr; }
};

QImage decode(const QString& path, const Target& target)
{
    if (!QRectF(0, 0, 1, 1).contains(target.region) || target.region.isEmpty())
        return {};
    if (HeifFile::isHeif(path)) {
        // The size comes from the decoded image: the container's size box may disagree with it.
        const auto file = HeifFile::open(path);
        return file ? file->decode(target.region, target.sizeFor) : QImage();
    }
    raiseAllocationLimit();
    QtSource source(path);
    const auto header = readHeader(source.reader());
    if (!header)
        return {};
    const QSize size = target.sizeFor(header->upright());
    if (size.isEmpty())
        return {};
    const QSize need = neededWhole(target.region, size, header->upright());
    if (header->isJpeg) {
        QImage decoded;
        switch (decodeJpeg(path, header->turned() ? need.transposed() : need, target.buffers, decoded)) {
        case JpegOutcome::tooLarge:
            return {};
        case JpegOutcome::decoded: {
            // Resampled in stored coordinates, turned upright at the small size.
            const QRectF stored = storedRegion(target.region, header->transformation);
            QImage out = resampledRegion(decoded, stored, header->turned() ? size.transposed() : size,
                                         header->transformation ? nullptr : target.resultBuffers());
            return oriented(std::move(out), header->transformation);
        }
        case JpegOutcome::notForTurboJpeg:
            break;
        }
    }
    const QImage whole = readWithQt(source, *header, need);
    return whole.isNull() ? QImage() : resampledRegion(whole, target.region, size, target.resultBuffers());
}

} // namespace

namespace ImageDecoder {

std::optional<QSize> uprightSize(const QString& path)
{
    if (HeifFile::isHeif(path)) {
        const auto file = HeifFile::open(path);
        return file ? std::optional(file->size()) : std::nullopt;
    }
    QtSource source(path);
    const auto header = readHeader(source.reader());
    return header ? std::optional(header->upright()) : std::nullopt;
}

bool decodesReduced(const QString& path)
{
    if (HeifFile::isHeif(path))
        return false;
    QtSource source(path);
    return source.reader().format() == "jpeg";
}

QImage regionOf(const QImage& image, const QRectF& region, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    return resampledRegion(image, region, size, nullptr);
}

QImage readRegion(const QString& path, const QRectF& region, QSize size, DecodeBuffers* buffers)
{
    if (size.isEmpty() || !ImageSize::isAcceptable(size))
        return {};
    return decode(path, {region, [size](QSize) { return size; }, buffers, true});
}

QImage read(const QString& path, int maxPixel, DecodeBuffers* buffers, QSize& wholeSize)
{
    wholeSize = QSize();
    const auto fitted = [&](QSize whole) {
        wholeSize = whole;
        return ImageSize::fitWithin(whole, maxPixel);
    };
    QImage image = decode(path, {QRectF(0, 0, 1, 1), fitted, buffers, false});
    if (image.isNull())
        wholeSize = QSize();
    return image;
}

QImage read(const QString& path, int maxPixel, DecodeBuffers* buffers)
{
    QSize ignored;
    return read(path, maxPixel, buffers, ignored);
}

} // namespace ImageDecoder
