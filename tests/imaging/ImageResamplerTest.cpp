#include "imaging/decode/DecodeBuffers.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/render/ImageDrawing.h"
#include "imaging/render/ImageResampler.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

using namespace ImagingFixtures;

namespace {

// A photograph's mix: smooth gradients, hard-edged shapes, fine lines, mild
// sensor noise, and a patch of one-pixel stripes that any resample which
// aliases turns into coarse bands.
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(235, 190, 150));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(11);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 200, 90), 3));
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 150, 220));
        const QRectF box(random.bounded(width), random.bounded(height), width * 0.1, height * 0.1);
        i % 2 ? painter.drawEllipse(box) : painter.drawRect(box);
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (x < width / 4 && y < height / 4) {
                line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                continue;
            }
            const int n = int(random.bounded(9)) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

// Mean absolute difference per channel, as a fraction of full scale.
double meanError(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size())
        return 1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * 255 * a.width() * a.height());
}

// Qt's own area-averaging downscale of the full-size decode: an independent
// high-quality reference.
QImage reference(const QString& path, const QRect& crop, QSize size)
{
    QImageReader reader(path);
    const QImage full = reader.read().convertToFormat(QImage::Format_RGB32);
    return full.copy(crop).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TEST(ImageResampler, OneResampleFromTheReducedDecodeMatchesAReferenceDownscale)
{
    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("scene.jpg"), encode(scene(2400, 1600), "jpeg", 95));
    struct Case {
        const char* name;
        QRectF region; // fractions of the photo
        QSize size;
    };
    const Case cases[] = {
        {"whole at 1400 (DCT 5/8 then 1.07x)", {0, 0, 1, 1}, {1400, 933}},
        {"whole at 700 (DCT 3/8 then 1.29x)", {0, 0, 1, 1}, {700, 467}},
        {"whole at 240 (DCT 1/8 then 1.25x)", {0, 0, 1, 1}, {240, 160}},
        {"film-gate crop at 1000", {0.125, 0, 0.75, 1}, {1000, 889}},
    };
    DecodeBuffers buffers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage ours = ImageDecoder::readRegion(path, c.region, c.size, &buffers);
        const QRect crop(int(c.region.x() * 2400), int(c.region.y() * 1600), int(c.region.width() * 2400),
                         int(c.region.height() * 1600));
        EXPECT_LT(meanError(ours, reference(path, crop, c.size)), 0.01);
    }
}

TEST(ImageResampler, FineStripesBecomeEvenGreyInsteadOfBands)
{
    // One-pixel stripes hold nothing a reduced picture can show: they must
    // come out as an even grey, where a resample that aliases (bilinear, or
    // an area average over a non-integer footprint) leaves beat bands.
    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("scene.jpg"), encode(scene(2400, 1600), "jpeg", 95));
    for (const QSize size : {QSize(333, 222), QSize(257, 171), QSize(95, 63)}) {
        SCOPED_TRACE(size.width());
        const QImage part = ImageDecoder::readRegion(path, {0, 0, 0.25, 0.25}, size);
        int low = 255, high = 0;
        for (int y = 4; y < size.height() - 4; ++y)
            for (int x = 4; x < size.width() - 4; ++x) {
                low = std::min(low, qGreen(part.pixel(x, y)));
                high = std::max(high, qGreen(part.pixel(x, y)));
            }
        EXPECT_GT(low, 105);
        EXPECT_LT(high, 150);
    }
}

TEST(ImageResampler, FlatAreasStayExactAndPremultipliedStaysValid)
{
    QImage flat(997, 613, QImage::Format_RGB32);
    flat.fill(qRgb(12, 200, 77));
    const QImage smaller = ImageResampler::resampled(flat, {301, 187});
    const QImage larger = ImageResampler::resampled(flat, {1500, 900});
    for (const QImage& image : {smaller, larger})
        for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() / 2), QPoint(150, 90)})
            EXPECT_EQ(image.pixel(p), qRgb(12, 200, 77));

    // A hard edge from opaque white to fully transparent: the filter's
    // negative lobes must never leave colour above alpha.
    QImage edge(200, 10, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            edge.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QImage reduced = ImageResampler::resampled(edge, {70, 4});
    ASSERT_EQ(reduced.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < reduced.width(); ++x) {
        const QRgb p = reinterpret_cast<const QRgb*>(reduced.constScanLine(2))[x];
        EXPECT_LE(qRed(p), qAlpha(p)) << x;
    }
}

TEST(ImageResampler, RegionsFollowTheOrientation)
{
    // A marked 400 x 300 JPEG stored turned or mirrored: the region is taken
    // from the upright picture, so its red top-left block is in the
    // region's top-left quarter exactly when the region starts there.
    ScopedLibrary library;
    struct Case {
        int orientation;
        QRectF region;
        bool red;
    };
    const Case cases[] = {
        {1, {0, 0, 0.5, 0.5}, true},  {1, {0.5, 0.5, 0.5, 0.5}, false},
        {6, {0.5, 0, 0.5, 0.5}, true}, {6, {0, 0, 0.5, 0.5}, false}, // the block is top-right once upright
        {3, {0.5, 0.5, 0.5, 0.5}, true}, {2, {0.5, 0, 0.5, 0.5}, true},
        {8, {0, 0.5, 0.5, 0.5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " region " << c.region.x() << ","
                                        << c.region.y());
        const QString path = library.write(QStringLiteral("marked.jpg"), encode(markedImage(400, 300), "jpeg"));
        writeExif(path, {{"Exif.Image.Orientation", QString::number(c.orientation)}});
        const QImage part = ImageDecoder::readRegion(path, c.region, {80, 60});
        ASSERT_EQ(part.size(), QSize(80, 60));
        bool anyRed = false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                anyRed |= qRed(part.pixel(x, y)) > 200 && qGreen(part.pixel(x, y)) < 80;
        EXPECT_EQ(anyRed, c.red);
    }
}

namespace {

// Forces one kernel of the resampler for the life of the object.
class ForcedKernel {
public:
    explicit ForcedKernel(ImageResampler::Kernel kernel) { ImageResampler::forceKernel(kernel); }
    ~ForcedKernel() { ImageResampler::forceKernel(ImageResampler::Kernel::widest); }
    ForcedKernel(const ForcedKernel&) = delete;
    ForcedKernel& operator=(const ForcedKernel&) = delete;
};

const char* nameOf(ImageResampler::Kernel kernel)
{
    switch (kernel) {
    case ImageResampler::Kernel::widest:
        return "widest";
    case ImageResampler::Kernel::scalar:
        return "scalar";
    case ImageResampler::Kernel::sse2:
        return "SSE2";
    case ImageResampler::Kernel::avx2:
        return "AVX2";
    }
    return "?";
}

// The scene with a premultiplied alpha that falls from opaque to clear
// across it, and a fully clear band: the filter's lobes cross hard alpha edges.
QImage translucent(int width, int height)
{
    QImage image = scene(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = (x / 7) % 5 == 0 ? qRgba(0, 0, 0, 0)
                                       : qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 * x / width);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Where two images first differ, or nothing when every byte is equal.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "different sizes or formats";
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x])
                return (QStringLiteral("pixel %1,%2: %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(p[x], 8, 16, QLatin1Char('0'))
                            .arg(q[x], 8, 16, QLatin1Char('0')))
                    .toStdString();
    }
    return {};
}

// The source streamed to the resampler in bands of 37 rows, as a decoder
// hands them over.
QImage streamed(const QImage& source, const QRectF& region, QSize size)
{
    QImage out(size, source.format());
    ImageResampler::RowStream stream(source.size(), region, out);
    const int end = std::min(stream.endNeededRow(), source.height());
    for (int row = 0; row < end; row += 37)
        stream.push(source.constScanLine(row), source.bytesPerLine(), row, std::min(37, end - row));
    return out;
}

} // namespace

TEST(ImageResampler, EveryKernelGivesTheBytesOfThePlainOne)
{
    // Each form of the filter loops the processor runs, forced in turn,
    // against the plain C++ one: odd widths leave tails after the wide
    // steps, an enlargement reads past the row ends, and a 16x reduction
    // needs more than 64 rows for one output row.
    const QImage opaque = scene(1603, 1201);
    const QImage clear = translucent(997, 613);
    struct Case {
        const char* name;
        const QImage* source;
        QRectF region;
        QSize size;
        bool stream;
    };
    const Case cases[] = {
        {"reduced 4.8x to odd sizes", &opaque, QRectF(0, 0, 1603, 1201), {333, 251}, false},
        {"reduced 16x", &opaque, QRectF(0, 0, 1603, 1201), {100, 75}, false},
        {"enlarged from a fractional crop", &opaque, QRectF(10.3, 20.6, 61.7, 45.1), {301, 187}, false},
        {"premultiplied, reduced", &clear, QRectF(0, 0, 997, 613), {203, 131}, false},
        {"premultiplied, enlarged", &clear, QRectF(100, 50, 90, 70), {277, 211}, false},
        {"streamed in bands", &opaque, QRectF(31.5, 12.25, 1500, 1100), {419, 307}, true},
    };
    const QList<ImageResampler::Kernel> kernels = ImageResampler::supportedKernels();
    ASSERT_EQ(kernels.first(), ImageResampler::Kernel::scalar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resample = [&] {
            if (c.stream)
                return streamed(*c.source, c.region, c.size);
            QImage out(c.size, c.source->format());
            ImageResampler::resample(*c.source, c.region, out);
            return out;
        };
        QImage plain;
        {
            const ForcedKernel forced(ImageResampler::Kernel::scalar);
            plain = resample();
        }
        for (ImageResampler::Kernel kernel : kernels.mid(1)) {
            const ForcedKernel forced(kernel);
            EXPECT_EQ(firstDifference(resample(), plain), "") << nameOf(kernel);
        }
    }
}

TEST(ImageDrawing, AnImageAtItsDeviceSizeIsCopiedOnePixelForOne)
{
    // A one-pixel checkerboard drawn at its own size at fractional places:
    // filtering it a second time (a sub-pixel shift) would grey it out.
    QImage checks(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (const QRectF target : {QRectF(10.3, 20.6, 40, 30), QRectF(5.5, 5.5, 40.4, 29.7), QRectF(7, 9, 40, 30)}) {
        SCOPED_TRACE(testing::Message() << target.x() << "," << target.y());
        QImage canvas(80, 70, QImage::Format_RGB32);
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            ImageDrawing::draw(painter, checks, target);
        }
        int grey = 0;
        for (int y = int(std::ceil(target.top())) + 1; y < int(target.bottom()) - 1; ++y)
            for (int x = int(std::ceil(target.left())) + 1; x < int(target.right()) - 1; ++x) {
                const int v = qGreen(canvas.pixel(x, y));
                grey += v > 10 && v < 245;
            }
        EXPECT_EQ(grey, 0);
    }
}
