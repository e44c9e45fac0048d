// tavelo-bench commands for the image pipeline: a realistic test photo, one
// downsampled decode, a whole export batch; plus encoder micro benchmarks.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "document/BuiltInTemplate.h"
#include "document/LibraryPaths.h"
#include "imaging/base/ImageSize.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/decode/DecodeBuffers.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/tiff/TiffBlocks.h"
#include "imaging/encode/ExportEncoder.h"
#include "imaging/encode/PngEncoder.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>

namespace {

using BenchArgs::option;
using BenchArgs::positional;
using BenchArgs::statusMB;

// A detailed scene: sky gradient, hills, hard-edged shapes, fine lines and
// sensor-like noise, so JPEG sizes and decode costs look like a camera's.
QImage detailedScene(int width, int height, quint32 seed)
{
    // Format_RGB32 lets the noise pass below treat each scanline as an array of QRgb values.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.55, QColor(235, 190, 150));
    sky.setColorAt(1, QColor(60, 80, 40));
    painter.fillRect(image.rect(), sky);
    // Seeded generator: the same size and seed always give the same scene, so file sizes and
    // timings stay comparable between runs.
    QRandomGenerator random(seed);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sixty shapes, rectangles for even i and ellipses for odd i, each 2% to 17% of the image in
    // width and height and placed anywhere, so some run past the edges.
    for (int i = 0; i < 60; ++i) {
        const QColor colour = QColor::fromHsv(int(random.bounded(360)), 90 + int(random.bounded(150)),
                                              60 + int(random.bounded(190)));
        const QRectF box(random.bounded(width), random.bounded(height), width * (0.02 + random.bounded(0.15)),
                         height * (0.02 + random.bounded(0.15)));
        painter.setPen(QPen(colour.darker(160), 1 + random.bounded(6)));
        painter.setBrush(colour);
        if (i % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    // Four hundred one-pixel lines, each ending within 200 px of its start on either axis.
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 40, 220), 1));
        const QPointF a(random.bounded(width), random.bounded(height));
        painter.drawLine(a, a + QPointF(random.bounded(400.0) - 200, random.bounded(400.0) - 200));
    }
    // Painting is finished before the per-pixel pass, so the noise lands on top of every shape.
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Noise n lies in -12..12 and is added equally to all three channels and clamped: a
            // channel of 250 with n = 10 stays at 255.
            const int n = int(random.generate() % 25) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

int makePhoto(const QStringList& args)
{
    const int width = option(args, QStringLiteral("--width"), QStringLiteral("6000")).toInt();
    const int height = option(args, QStringLiteral("--height"), QStringLiteral("4000")).toInt();
    const QString out = option(args, QStringLiteral("--out"));
    const int orientation = option(args, QStringLiteral("--orientation"), QStringLiteral("0")).toInt();
    // A camera's or a phone's own colour space, embedded as its ICC profile.
    const QString profile = option(args, QStringLiteral("--profile"), QStringLiteral("none"));
    // Maps --profile names to Qt colour spaces; "none" maps to an empty QColorSpace, so no profile
    // is set on the image.
    const QMap<QString, QColorSpace> profiles{{QStringLiteral("adobe-rgb"), QColorSpace(QColorSpace::AdobeRgb)},
                                             {QStringLiteral("display-p3"), QColorSpace(QColorSpace::DisplayP3)},
                                             {QStringLiteral("none"), QColorSpace()}};
    if (out.isEmpty() || width <= 0 || height <= 0 || !profiles.contains(profile)) {
        std::fprintf(stderr, "make-photo: --out FILE.jpg required; --profile adobe-rgb, display-p3 or none\n");
        return 2;
    }
    QImageWriter writer(out, "jpeg");
    writer.setQuality(92);
    // The seed follows from the size: 6000x4000 gives 6000 * 31 + 4000 = 190000.
    QImage scene = detailedScene(width, height, quint32(width * 31 + height));
    scene.setColorSpace(profiles.value(profile));
    if (!writer.write(scene)) {
        std::fprintf(stderr, "make-photo: cannot write %s\n", qPrintable(out));
        return 1;
    }
    // Exiv2 edits the JPEG that Qt has just written; readMetadata loads what the file already
    // carries before this EXIF set replaces its EXIF data.
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(out).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Tavelo Optics";
        exif["Exif.Image.Model"] = "TX-24";
        exif["Exif.Photo.FocalLength"] = "50/1";
        exif["Exif.Photo.FNumber"] = "18/10";
        exif["Exif.Photo.ExposureTime"] = "1/250";
        exif["Exif.Photo.ISOSpeedRatings"] = "200";
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 18:30:00";
        // The default orientation of 0 writes no orientation tag at all.
        if (orientation > 0)
            exif["Exif.Image.Orientation"] = std::to_string(orientation);
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-photo: EXIF not written: %s\n", error.what());
        // An EXIF failure still fails the command, even though the JPEG itself is already on disk.
        return 1;
    }
    std::printf("%s: %dx%d, %.1f MB\n", qPrintable(out), width, height, QFileInfo(out).size() / 1e6);
    return 0;
}

int decode(const QStringList& args)
{
    const QStringList photos = positional(args, {QStringLiteral("--fresh")});
    const int maxPixel = option(args, QStringLiteral("--max-pixel"), QStringLiteral("1400")).toInt();
    // A --repeat below 1 is raised to 1, so at least one decode always runs.
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("1")).toInt());
    const bool fresh = args.contains(QStringLiteral("--fresh"));
    // TIFF strips and tiles decoded in at most this many lanes (1: one after another).
    TiffBlocks::limitLanes(option(args, QStringLiteral("--lanes"), QStringLiteral("0")).toInt());
    // One set of buffers is shared by all repeats, except with --fresh, where nullptr is passed
    // instead.
    DecodeBuffers buffers;
    if (photos.size() != 1) {
        std::fprintf(stderr, "decode: one PHOTO required\n");
        return 2;
    }
    // The first decode of a process also loads Qt's image plugins and faults
    // in its buffers; later ones show the steady cost of a batch, whose
    // buffers are reused (unless --fresh).
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        // uprightSize is empty for an unreadable file; image then stays null, and the command
        // fails below.
        const auto whole = ImageDecoder::uprightSize(photos[0]);
        // Reads the region 0,0 to 1,1 at the size fitWithin gives for the whole upright size and
        // --max-pixel.
        const QImage image = whole ? ImageDecoder::readRegion(photos[0], QRectF(0, 0, 1, 1),
                                                              ImageSize::fitWithin(*whole, maxPixel),
                                                              fresh ? nullptr : &buffers)
                                   : QImage();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (image.isNull()) {
            std::fprintf(stderr, "decode: unreadable\n");
            return 1;
        }
        std::printf("decode %d: %dx%d in %.1f ms\n", i + 1, image.width(), image.height(), ms);
    }
    // VmHWM is the process's peak resident memory, read once after all repeats.
    std::printf("peak RSS %.0f MB\n", statusMB("VmHWM:"));
    return 0;
}

// Copies the photos into a temporary library, inspects them, applies the
// template and exports them one after another, as the export panel does.
int exportBatch(const QStringList& args)
{
    const QStringList photos = positional(args, {QStringLiteral("--full"), QStringLiteral("--png")});
    const QString out = option(args, QStringLiteral("--out"));
    // An unknown --template id yields no template and leads to the usage error below.
    const auto chosen = BuiltInTemplate::fromId(option(args, QStringLiteral("--template"), QStringLiteral("plain")));
    if (photos.isEmpty() || out.isEmpty() || !chosen) {
        std::fprintf(stderr, "export: --template ID, --out DIR and at least one PHOTO required\n");
        return 2;
    }
    ExportOptions options;
    options.fullResolution = args.contains(QStringLiteral("--full"));
    options.longEdge = option(args, QStringLiteral("--long-edge"), QStringLiteral("4096")).toInt();
    options.format = args.contains(QStringLiteral("--png")) ? ExportFormat::png : ExportFormat::jpeg;
    options.maxMB = option(args, QStringLiteral("--max-mb"), QStringLiteral("0")).toDouble();
    QDir().mkpath(out);

    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    ImagePipeline& pipeline = ImagePipeline::shared();
    QList<PhotoItem> items;
    // All photos are inspected and templated before the clock starts, so the export times exclude
    // import; one photo that cannot be imported ends the command with 1.
    try {
        for (const QString& photo : photos) {
            PhotoItem item = pipeline.inspectNow(ImportedFile::receive(photo));
            // The template is made from the photo's current settings and its primary colours.
            item.settings = chosen->make(item.settings, pipeline.primaryColorsNow(item.file));
            items << item;
        }
    } catch (const QException& error) {
        std::fprintf(stderr, "export: cannot import: %s\n", error.what());
        return 1;
    }

    QElapsedTimer total;
    total.start();
    for (int i = 0; i < items.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        // readCalls is sampled before and after, so the count covers only this photo's export.
        const qint64 readsBefore = BenchArgs::readCalls();
        try {
            const QString path = pipeline.exportPhotoNow(items[i], options);
            const double seconds = timer.nsecsElapsed() / 1e9;
            const qint64 reads = BenchArgs::readCalls() - readsBefore;
            // Prefixes the exported file's name with its 1-based index, padded to two digits, so
            // the third photo becomes 03-<name>; repeated source photos do not overwrite each
            // other.
            const QString target = QDir(out).filePath(QStringLiteral("%1-%2").arg(i + 1, 2, 10, QLatin1Char('0'))
                                                          .arg(QFileInfo(path).fileName()));
            // The pipeline's output is copied into --out and then removed from where the pipeline
            // wrote it.
            QFile::copy(path, target);
            QFile::remove(path);
            std::printf("%2d  %.3f s  %6.2f MB  %s  (RSS %.0f MB, %lld read calls)\n", i + 1, seconds,
                        QFileInfo(target).size() / 1e6, qPrintable(QFileInfo(target).fileName()), statusMB("VmRSS:"),
                        static_cast<long long>(reads));
        } catch (const QException& error) {
            // A failed export is reported, and the batch continues with the next photo.
            std::printf("%2d  failed: %s\n", i + 1, error.what());
        }
    }
    std::printf("total %.3f s for %lld photos, peak RSS %.0f MB\n", total.nsecsElapsed() / 1e9,
                static_cast<long long>(items.size()), statusMB("VmHWM:"));
    LibraryPaths::setRootForTesting(QString());
    return 0;
}

BenchCommandRegistration exportCommand(
    {"export", "export --template ID [--long-edge N | --full] [--png] [--max-mb X] --out DIR PHOTO...", exportBatch});
BenchCommandRegistration makePhotoCommand({"make-photo",
                                           "make-photo --width W --height H [--orientation N] [--profile adobe-rgb|display-p3] --out FILE.jpg",
                                           makePhoto});
BenchCommandRegistration decodeCommand(
    {"decode", "decode PHOTO --max-pixel N [--repeat R] [--fresh] [--lanes N]", decode, true});

// ---- encoder micro benchmarks: TurboJPEG against QImageWriter ----

const QImage& exportSizedImage()
{
    // Built once on first use and shared by all micro benchmarks, so drawing the scene is never
    // timed; 4096x2731 is the 3:2 shape at the default 4096 long edge, since 4096 / 1.5 rounds to
    // 2731.
    static const QImage image = detailedScene(4096, 2731, 5);
    return image;
}

void turboJpeg(benchmark::State& state)
{
    ExportEncoder encoder;
    // The argument is a percentage, passed to jpegAt as a fraction: Arg(95) becomes 0.95.
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.jpegAt(exportSizedImage(), state.range(0) / 100.0).size());
}
BENCHMARK(turboJpeg)->Arg(95)->Arg(50)->Unit(benchmark::kMillisecond);

void qtJpeg(benchmark::State& state)
{
    // The byte array is cleared on each iteration, so the size it reports covers only that encode.
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // Qt takes quality as an integer 0 to 100, the same argument jpegAt received as a
        // fraction.
        writer.setQuality(int(state.range(0)));
        writer.write(exportSizedImage());
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(qtJpeg)->Arg(95)->Arg(50)->Unit(benchmark::kMillisecond);

// The PNG export encoder at each ISA-L level, on all cores; the file's size
// as a counter.
void pngEncoder(benchmark::State& state)
{
    qint64 bytes = 0;
    // Only the last encode's size reaches the MB counter.
    for (auto _ : state)
        bytes = PngEncoder::encode(exportSizedImage(), int(state.range(0))).size();
    state.counters["MB"] = double(bytes) / 1e6;
}
// DenseRange runs every level from 0 through defaultLevel; MeasureProcessCPUTime counts the CPU
// time of all threads, while UseRealTime reports wall time, so the two can be compared.
BENCHMARK(pngEncoder)->DenseRange(0, PngEncoder::defaultLevel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

// ---- the colour step on an export-sized photo: Adobe RGB to sRGB ----

void colourConversion(benchmark::State& state)
{
    // The Adobe RGB ICC profile is built once, outside the timed loop.
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QImage image;
    for (auto _ : state) {
        // Each iteration converts a fresh copy made while timing is paused, so only the conversion
        // is measured and every run starts from the unconverted scene.
        state.PauseTiming();
        image = exportSizedImage().copy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ColourConversion::toSrgb(image, adobe, ColourConversion::Samples::rgb));
    }
}
BENCHMARK(colourConversion)->Unit(benchmark::kMillisecond)->UseRealTime();
