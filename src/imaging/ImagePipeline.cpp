/*
 * Runs the app's image work off the calling thread: thumbnails, blurred or image backgrounds,
 * palette extraction, import inspection and exports. Each public method copies its arguments into
 * a lambda that calls the matching ...Now method, passes it to run and returns the future, on a
 * pool limited to one thread. Files are named by plain library name and decoded through read,
 * which turns any failure into PipelineError::unreadable. The shared State holds a palette cache
 * and, for exports, a reused bitmap and encoder, each behind its own mutex.
 */
#include "imaging/ImagePipeline.h"

#include "core/FrameGeometry.h"
#include "document/LibraryPaths.h"
#include "imaging/CameraCaptions.h"
#include "imaging/CompositionRenderer.h"
#include "imaging/ExportEncoder.h"
#include "imaging/GaussianBlur.h"
#include "imaging/ImageDecoder.h"
#include "imaging/PhotoPalette.h"
#include "platform/DurableFile.h"
#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int blurDecodePixel = 500;
constexpr double blurRadiusAt500 = 22;
constexpr int paletteDecodePixel = 120;
constexpr int paletteCacheLimit = 100;
constexpr int validationDecodePixel = 100;

// Export limits: they bound the render bitmap (about 96 MB at most) before
// anything is decoded.
constexpr double exportPixelLimit = 24'000'000;
constexpr double exportLongEdgeLimit = 12'000;
constexpr int minimumLongEdge = 720;
constexpr int maximumLongEdge = 8192;
// A requested long edge of exactly 1080 selects FrameGeometry::freeCanvas instead of a fixed long
// edge.
constexpr int freeCanvasLongEdge = 1080;
// Backgrounds, logos and signatures are decoded at these caps however large the export is. Logos
// and signatures also never exceed the export's long edge.
constexpr int backgroundDecodePixel = 1200;
constexpr int logoDecodePixel = 1500;
constexpr int signatureDecodePixel = 2400;

// The decoder behind every operation: a library file by plain name only.
QImage read(const QString& file, int maxPixel)
{
    // A name that resolve rejects is treated the same as an undecodable file.
    const auto path = LibraryPaths::resolve(file);
    if (!path)
        throw PipelineError(PipelineError::unreadable);
    QImage image = ImageDecoder::read(*path, maxPixel);
    if (image.isNull())
        throw PipelineError(PipelineError::unreadable);
    return image;
}

// The blur is 22 px on a decode of 500 px. A smaller decode (a thumbnail's
// background) gets a proportionally smaller radius, so it looks like the
// export at any size.
double blurRadius(const PhotoItem& item, const QImage& decoded)
{
    const double photoLong = std::max(item.width, item.height);
    // For example, a 4000 × 3000 photo whose background decoded at 250 px gets 22 × 250 / 500 = 11
    // px. A 300 px photo decoded whole uses 300 as reference and keeps 22 px. An item with no size
    // uses 500.
    const double reference = photoLong > 0 ? std::min<double>(blurDecodePixel, photoLong) : blurDecodePixel;
    const double decodedLong = std::max(decoded.width(), decoded.height());
    return blurRadiusAt500 * std::min(1.0, decodedLong / reference);
}

void fillCaptions(FrameSettings& settings, const CameraCaptions& captions)
{
    settings.layers[LayerIndex::brand].text = captions.make;
    settings.layers[LayerIndex::model].text = captions.model;
    settings.layers[LayerIndex::exif].text = captions.settings;
    // Without a date in the captions, the date layer keeps whatever text it already had.
    if (captions.date)
        settings.layers[LayerIndex::date].text = *captions.date;
}

// The export canvas for the options.
QSizeF exportCanvas(const PhotoItem& item, const ExportOptions& options)
{
    const QSizeF source(item.width, item.height);
    const double ratio = item.settings.ratio(source);
    if (options.fullResolution)
        return FrameGeometry::canvas(ratio, std::trunc(std::max(item.width, item.height)));
    if (options.longEdge == freeCanvasLongEdge)
        return FrameGeometry::freeCanvas(ratio, source, item.settings.preset == CanvasPreset::original);
    return FrameGeometry::canvas(ratio, std::clamp(options.longEdge, minimumLongEdge, maximumLongEdge));
}

// The logo of the fourth layer, when it is shown and has an image.
std::optional<QString> logoFile(const FrameSettings& settings)
{
    // Settings with fewer layers than the watermark index have no logo, which also keeps the index
    // below in range.
    if (settings.layers.size() <= LayerIndex::watermark)
        return std::nullopt;
    const TextLayer& logo = settings.layers[LayerIndex::watermark];
    return logo.visible ? logo.imageFile : std::nullopt;
}

QString newExportName(bool png)
{
    // Names take the form Tavelo- plus eight upper-case characters of a fresh UUID and the
    // extension. This is the shape the stale-export sweep tests for.
    return QStringLiteral("Tavelo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8)
           + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

// Writes `bytes` into the temporary "Exports" folder under a new name: to a
// temporary file first, renamed into place only when complete.
QString writeExport(QByteArrayView bytes, bool png)
{
    const auto folder = TemporaryFolder::exports();
    if (!folder)
        throw FileSystemError(QDir::tempPath(), QStringLiteral("no private temporary folder"));
    const QString path = QDir(*folder).filePath(newExportName(png));
    QString error;
    if (!DurableFile::replace(path, bytes, &error))
        throw FileSystemError(path, error);
    return path;
}

} // namespace

struct ImagePipeline::State {
    std::mutex paletteMutex;
    QHash<QString, QList<Ink>> paletteCache;

    // Kept from one export to the next, so a batch reuses its render bitmap
    // and encoder buffers instead of faulting in fresh memory per photo.
    std::mutex exportMutex;
    QImage canvas;
    ExportEncoder encoder;
    std::function<void(ExportCheckpoint)> checkpointHook;

    // The hook runs before the cancel test, so a test observes every checkpoint reached, even the
    // one that then cancels.
    void checkpoint(ExportCheckpoint point, const CancelToken& cancel)
    {
        if (checkpointHook)
            checkpointHook(point);
        if (cancel.isCancelled())
            throw PipelineCancelled();
    }

    // The render bitmap for a canvas, opaque and cleared.
    QImage& canvasFor(QSize size)
    {
        if (canvas.size() != size)
            canvas = QImage(); // release the old one before the new one is allocated
        if (canvas.isNull())
            canvas = QImage(size, QImage::Format_RGB32);
        // Cleared each time because the bitmap is reused across exports and would otherwise carry
        // the previous render.
        canvas.fill(Qt::black);
        return canvas;
    }
};

ImagePipeline& ImagePipeline::shared()
{
    // A function-local static, created on first use and destroyed at exit, when its destructor
    // waits for queued work.
    static ImagePipeline instance;
    return instance;
}

ImagePipeline::ImagePipeline() : state_(new State), pool_(new QThreadPool)
{
    // One operation at a time, in the order queued.
    pool_->setMaxThreadCount(1);
}

ImagePipeline::~ImagePipeline()
{
    // Waiting first means no running operation can still use the pool or State when they are
    // freed.
    pool_->waitForDone();
    delete pool_;
    delete state_;
}

QFuture<QImage> ImagePipeline::thumbnail(const QString& file, int maxPixel)
{
    return run([this, file, maxPixel] { return thumbnailNow(file, maxPixel); });
}

QFuture<std::optional<QImage>> ImagePipeline::backgroundPreview(const PhotoItem& item, int maxPixel)
{
    return run([this, item, maxPixel] { return backgroundPreviewNow(item, maxPixel); });
}

QFuture<QList<Ink>> ImagePipeline::primaryColors(const QString& file)
{
    return run([this, file] { return primaryColorsNow(file); });
}

QFuture<PhotoItem> ImagePipeline::inspect(const ImportedFile& file)
{
    return run([this, file] { return inspectNow(file); });
}

QFuture<QString> ImagePipeline::exportPhoto(const PhotoItem& item, const ExportOptions& options, CancelToken cancel)
{
    return run([this, item, options, cancel] { return exportPhotoNow(item, options, cancel); });
}

void ImagePipeline::waitForIdle()
{
    pool_->waitForDone();
}

void ImagePipeline::setExportCheckpointHookForTesting(std::function<void(ExportCheckpoint)> hook)
{
    // Taken under exportMutex so the hook never changes in the middle of an export.
    std::lock_guard lock(state_->exportMutex);
    state_->checkpointHook = std::move(hook);
}

QImage ImagePipeline::thumbnailNow(const QString& file, int maxPixel)
{
    return read(file, maxPixel);
}

std::optional<QImage> ImagePipeline::backgroundPreviewNow(const PhotoItem& item, int maxPixel)
{
    const FrameSettings& settings = item.settings;
    if (settings.background == Backdrop::blur) {
        const QImage photo = read(item.file, std::min(maxPixel, blurDecodePixel));
        return GaussianBlur::blurred(photo, blurRadius(item, photo));
    }
    if (settings.background == Backdrop::image && settings.backgroundFile)
        return read(*settings.backgroundFile, maxPixel);
    return std::nullopt;
}

QList<Ink> ImagePipeline::primaryColorsNow(const QString& file)
{
    {
        // The lock is released while decoding and extracting. Two callers for the same uncached
        // file may both compute it, and the later insert replaces the earlier one.
        std::lock_guard lock(state_->paletteMutex);
        const auto cached = state_->paletteCache.constFind(file);
        if (cached != state_->paletteCache.constEnd())
            return *cached;
    }
    const QList<Ink> colours = PhotoPalette::extract(read(file, paletteDecodePixel));
    std::lock_guard lock(state_->paletteMutex);
    // No eviction order: a full cache simply starts again.
    if (state_->paletteCache.size() >= paletteCacheLimit)
        state_->paletteCache.clear();
    state_->paletteCache.insert(file, colours);
    return colours;
}

PhotoItem ImagePipeline::inspectNow(const ImportedFile& file)
{
    // Only the library file of that name is ever read.
    const QString name = QFileInfo(file.path).fileName();
    const auto path = LibraryPaths::resolve(name);
    if (!path)
        throw PipelineError(PipelineError::unreadable);
    const auto size = ImageDecoder::uprightSize(*path);
    if (!size)
        throw PipelineError(PipelineError::unreadable);
    // The header already gave the size cheaply. This 100 px decode only proves the pixels are
    // readable, and the image is discarded; either failure throws unreadable.
    read(name, validationDecodePixel);

    PhotoItem item;
    item.id = QUuid::createUuid();
    item.file = name;
    item.name = QFileInfo(name).completeBaseName();
    item.width = size->width();
    item.height = size->height();
    fillCaptions(item.settings, CameraCaptions::fromFile(*path));
    return item;
}

QString ImagePipeline::exportPhotoNow(const PhotoItem& item, const ExportOptions& options, const CancelToken& cancel)
{
    // Held for the whole export, encoding and writing included, because every export reuses the
    // canvas and encoder in State.
    std::lock_guard lock(state_->exportMutex);
    state_->checkpoint(ExportCheckpoint::entry, cancel);
    const FrameSettings& settings = item.settings;

    const QSizeF canvas = exportCanvas(item, options);
    const double longEdge = std::trunc(std::max(canvas.width(), canvas.height()));
    // Negated comparisons reject a NaN size too. For example, 6000 × 4000 = 24 million pixels
    // passes exactly, while 6001 × 4000 does not.
    if (!(canvas.width() * canvas.height() <= exportPixelLimit) || !(longEdge <= exportLongEdgeLimit))
        throw PipelineError(PipelineError::tooLarge);
    const int maxPixel = int(longEdge);

    const QImage photo = read(item.file, maxPixel);
    const QImage background = backgroundPreviewNow(item, backgroundDecodePixel).value_or(QImage());
    const auto logoName = logoFile(settings);
    const QImage logo = logoName ? read(*logoName, std::min(maxPixel, logoDecodePixel)) : QImage();
    const QImage signature = settings.handwritingFile
                                 ? read(*settings.handwritingFile, std::min(maxPixel, signatureDecodePixel))
                                 : QImage();
    state_->checkpoint(ExportCheckpoint::decoded, cancel);

    // Canvas sizes round up, so a 1080.4 × 1350 canvas renders into a 1081 × 1350 bitmap.
    QImage& image = state_->canvasFor(QSize(int(std::ceil(canvas.width())), int(std::ceil(canvas.height()))));
    {
        // The painter lives in its own scope so it ends before the bitmap is encoded.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        CompositionRenderer::draw(painter, item, settings, canvas, photo, background, logo, signature);
    }
    state_->checkpoint(ExportCheckpoint::rendered, cancel);

    if (options.png)
        return writeExport(state_->encoder.png(image), true);
    // Each time the encoder invokes the callback, it passes the searchRound checkpoint, so a
    // cancel can stop the JPEG encoding between rounds.
    const QByteArrayView jpeg = state_->encoder.jpeg(
        image, options.maxMB, [&] { state_->checkpoint(ExportCheckpoint::searchRound, cancel); });
    return writeExport(jpeg, false);
}
