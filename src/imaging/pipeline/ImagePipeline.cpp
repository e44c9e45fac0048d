#include "imaging/pipeline/ImagePipeline.h"

#include "core/FrameGeometry.h"
#include "core/SourceBounds.h"
#include "core/TextLines.h"
#include "document/LibraryPaths.h"
#include "imaging/analysis/PhotoPalette.h"
#include "imaging/base/ImageSize.h"
#include "imaging/decode/DecodeBuffers.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/PhotoHeader.h"
#include "imaging/encode/ExportEncoder.h"
#include "imaging/metadata/CameraCaptions.h"
#include "imaging/pipeline/PoolLifetime.h"
#include "imaging/render/CompositionRenderer.h"
#include "imaging/render/GaussianBlur.h"
#include "platform/DurableFile.h"
#include "platform/LargePages.h"
#include "platform/TemporaryRenders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>
#include <cmath>
#include <mutex>

namespace {

constexpr int blurDecodePixel = 500;
constexpr double blurRadiusAt500 = 22;
constexpr int paletteDecodePixel = 120;
constexpr int paletteCacheLimit = 100;
// Each photo is decoded once for the sizes asked right after an import or a
// selection, and the reduced copy kept serves the others. A format that
// cannot decode at a reduced size (HEIC, PNG, TIFF) is decoded whole once,
// so its copy serves every size up to the preview's; a JPEG's copy serves
// the small sizes (validation, palette, thumbnails, blur), which would
// otherwise each decode the whole file at 1/8.
constexpr int reducedCopyPixel = 2400;
constexpr int smallCopyPixel = 500;
constexpr int reducedCopyLimit = 4;
// A pipeline left idle this long gives its batch buffers back.
constexpr std::chrono::milliseconds idleReleaseDelay{2000};

// Export limits: they bound the render bitmap (about 96 MB at most) before
// anything is decoded.
constexpr double exportPixelLimit = 24'000'000;
constexpr double exportLongEdgeLimit = 12'000;
constexpr int minimumLongEdge = 720;
constexpr int maximumLongEdge = 8192;
constexpr int freeCanvasLongEdge = 1080;
constexpr int backgroundDecodePixel = 1200;
constexpr int logoDecodePixel = 1500;
constexpr int signatureDecodePixel = 2400;

// A library file by plain name only, opened for reading: anything that is
// not a regular file of the library folder itself is unreadable.
RegularFile libraryFile(const QString& name)
{
    auto file = LibraryPaths::open(name);
    if (!file)
        throw PipelineError(PipelineError::unreadable);
    return std::move(*file);
}

// What tells one version of a file from another: a file replaced or
// rewritten since a reduced copy was made is never answered from it.
QString versionStamp(const RegularFile& file)
{
    const struct stat& s = file.status();
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(s.st_dev)
        .arg(s.st_ino)
        .arg(s.st_size)
        .arg(s.st_mtim.tv_sec)
        .arg(s.st_mtim.tv_nsec)
        .arg(s.st_ctim.tv_sec)
        .arg(s.st_ctim.tv_nsec);
}

// A file's header record, read the first time a decode or the captions
// need it and then kept, so that they answer from one reading of the file;
// a reduced copy served from memory reads nothing of it.
class LazyHeader {
public:
    explicit LazyHeader(const RegularFile& file) : file_(file) {}

    const PhotoHeader& get()
    {
        if (!header_)
            header_.emplace(PhotoHeader::read(file_));
        return *header_;
    }

private:
    const RegularFile& file_;
    std::optional<PhotoHeader> header_;
};

// The visible part of the photo on the export canvas, as fractions of the
// photo, and its size in canvas pixels; nothing when the placement is empty.
std::optional<std::pair<QRectF, QSize>> visiblePhoto(const PhotoItem& item, QSizeF canvas)
{
    const auto placement = CompositionRenderer::photoPlacement(item, item.settings, canvas);
    const QRectF visible = placement.visible.intersected(placement.drawn);
    const QRectF& drawn = placement.drawn;
    if (!(drawn.width() >= 1 && drawn.height() >= 1 && visible.width() >= 1 && visible.height() >= 1))
        return std::nullopt;
    const QRectF region = QRectF((visible.x() - drawn.x()) / drawn.width(), (visible.y() - drawn.y()) / drawn.height(),
                                 visible.width() / drawn.width(), visible.height() / drawn.height())
                              .intersected(QRectF(0, 0, 1, 1));
    const QSize size(int(std::lround(visible.width())), int(std::lround(visible.height())));
    if (region.isEmpty() || size.isEmpty())
        return std::nullopt;
    return std::pair(region, size);
}

// The blur is 22 px on a decode of 500 px. A smaller decode (a thumbnail's
// background) gets a proportionally smaller radius, so it looks like the
// export at any size.
double blurRadius(const PhotoItem& item, const QImage& decoded)
{
    const double photoLong = std::max(item.width, item.height);
    const double reference = photoLong > 0 ? std::min<double>(blurDecodePixel, photoLong) : blurDecodePixel;
    const double decodedLong = std::max(decoded.width(), decoded.height());
    return blurRadiusAt500 * std::min(1.0, decodedLong / reference);
}

// A camera's strings are the file's words: kept on one line, without the
// control characters some makers pad them with.
void fillCaptions(FrameSettings& settings, const CameraCaptions& captions)
{
    settings.layers[LayerIndex::brand].text = TextLines::oneLine(captions.make);
    settings.layers[LayerIndex::model].text = TextLines::oneLine(captions.model);
    settings.layers[LayerIndex::exif].text = TextLines::oneLine(captions.settings);
    if (captions.date)
        settings.layers[LayerIndex::date].text = TextLines::oneLine(*captions.date);
}

// The export canvas for the options: the frame the editing canvas shows, so
// the original canvas keeps the photo's own ratio at every size.
QSizeF exportCanvas(const PhotoItem& item, const ExportOptions& options)
{
    const QSizeF source(item.width, item.height);
    const FrameSettings& settings = item.settings;
    if (options.fullResolution)
        return settings.canvas(source, std::trunc(std::max(item.width, item.height)));
    if (options.longEdge == freeCanvasLongEdge)
        return FrameGeometry::freeCanvas(settings.ratio(source), source, settings.preset == CanvasPreset::original);
    return settings.canvas(source, std::clamp(options.longEdge, minimumLongEdge, maximumLongEdge));
}

// The logo of the fourth layer, when it is shown and has an image.
std::optional<QString> logoFile(const FrameSettings& settings)
{
    if (settings.layers.size() <= LayerIndex::watermark)
        return std::nullopt;
    const TextLayer& logo = settings.layers[LayerIndex::watermark];
    return logo.visible ? logo.imageFile : std::nullopt;
}

// Writes `bytes` into the temporary "Exports" folder under a new name: to a
// temporary file first, renamed into place only when complete.
QString writeExport(QByteArrayView bytes, ExportFormat format)
{
    const auto folder = TemporaryRenders::folder();
    if (!folder)
        throw FileSystemError(QDir::tempPath(), QStringLiteral("no private temporary folder"));
    const QString path = QDir(*folder).filePath(TemporaryRenders::newName(format));
    QString error;
    if (!DurableFile::replace(path, bytes, &error))
        throw FileSystemError(path, error);
    return path;
}

} // namespace

struct ImagePipeline::State {
    // Operations never overlap, also when the synchronous forms are called
    // from several threads; nested calls (export reads) take it again.
    std::recursive_mutex operationMutex;

    std::mutex paletteMutex;
    QHash<QString, QList<Ink>> paletteCache;

    // Kept from one operation to the next, so a batch reuses its decode,
    // resample and render memory and encoder buffers instead of faulting in
    // fresh memory per photo; all given back once the pipeline goes idle.
    DecodeBuffers decodeBuffers;
    struct ReducedCopy {
        QString file;
        QString stamp;
        QImage image;
        QSize wholeSize;
        bool decodesReduced = false; // the file decodes straight at a reduced size (see ImageDecoder)
    };
    QList<ReducedCopy> reducedCopies; // most recent first
    std::atomic<int> fileDecodes = 0;

    std::mutex exportMutex;
    QImage canvas;
    ExportEncoder encoder;
    std::function<void(ExportCheckpoint)> checkpointHook;

    // Idle tracking: the releaser thread frees the buffers once no operation
    // has run for `idleDelay`.
    std::mutex idleMutex;
    std::condition_variable idleChanged;
    int active = 0;
    bool holding = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point idleSince;
    std::chrono::milliseconds idleDelay = idleReleaseDelay;
    std::thread releaser;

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
            canvas = LargePages::image(size, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        return canvas;
    }

    // The reduced copy kept of the version of a file that `stamp` names
    // (see versionStamp), made the most recent; null when there is none.
    const ReducedCopy* keptCopy(const QString& file, const QString& stamp)
    {
        for (qsizetype i = 0; i < reducedCopies.size(); ++i) {
            if (reducedCopies[i].file == file && reducedCopies[i].stamp == stamp) {
                reducedCopies.move(i, 0);
                return &reducedCopies.front();
            }
        }
        return nullptr;
    }

    // The reduced copy of the version `stamp` of a file, decoded once from
    // its header record and kept for its other sizes.
    const ReducedCopy& reducedCopy(const QString& file, const QString& stamp, LazyHeader& header)
    {
        if (const ReducedCopy* kept = keptCopy(file, stamp))
            return *kept;
        QSize whole;
        ++fileDecodes;
        const bool reduced = ImageDecoder::decodesReduced(header.get());
        QImage image = ImageDecoder::read(header.get(), reduced ? smallCopyPixel : reducedCopyPixel, whole);
        if (image.isNull())
            throw PipelineError(PipelineError::unreadable);
        reducedCopies.removeIf([&](const ReducedCopy& copy) { return copy.file == file; });
        if (reducedCopies.size() >= reducedCopyLimit)
            reducedCopies.removeLast();
        reducedCopies.prepend({file, stamp, std::move(image), whole, reduced});
        return reducedCopies.front();
    }

    // The upright size of a library file, proven by a decode whose copy
    // serves the sizes asked next (for HEIC the size box may disagree with
    // the decoded image, which holds).
    QSize decodedSize(const QString& file)
    {
        const RegularFile source = libraryFile(file);
        LazyHeader header(source);
        return reducedCopy(file, versionStamp(source), header).wholeSize;
    }

    // The item with a usable size: one a session cannot vouch for is read
    // from the file, whose failure makes the photo unreadable.
    PhotoItem withUsableSize(PhotoItem item)
    {
        if (!SourceBounds::fromStored(item.width, item.height)) {
            const QSize whole = decodedSize(item.file);
            item.width = whole.width();
            item.height = whole.height();
        }
        return item;
    }

    // The decoder behind every operation.
    QImage read(const QString& file, int maxPixel)
    {
        const RegularFile source = libraryFile(file);
        LazyHeader header(source);
        const QString stamp = versionStamp(source);
        const ReducedCopy* kept = keptCopy(file, stamp);
        const bool reduced = kept ? kept->decodesReduced : ImageDecoder::decodesReduced(header.get());
        QImage image;
        if (!reduced || maxPixel <= smallCopyPixel) {
            const ReducedCopy& copy = kept ? *kept : reducedCopy(file, stamp, header);
            const QSize size = ImageSize::fitWithin(copy.wholeSize, maxPixel);
            if (size == copy.image.size()) {
                image = copy.image;
            } else if (size.width() <= copy.image.width() && size.height() <= copy.image.height()) {
                image = ImageDecoder::regionOf(copy.image, QRectF(0, 0, 1, 1), size);
            } else {
                ++fileDecodes;
                image = ImageDecoder::read(header.get(), maxPixel);
            }
        } else {
            ++fileDecodes;
            image = ImageDecoder::read(header.get(), maxPixel);
        }
        if (image.isNull())
            throw PipelineError(PipelineError::unreadable);
        return image;
    }

    void releaseMemory()
    {
        decodeBuffers.release();
        reducedCopies.clear();
        std::lock_guard lock(exportMutex);
        canvas = QImage();
        encoder.release();
        malloc_trim(0); // freed blocks below the mmap threshold go back too
    }

    qint64 retainedBytes()
    {
        qint64 bytes = decodeBuffers.retainedBytes();
        for (const ReducedCopy& copy : reducedCopies)
            bytes += copy.image.sizeInBytes();
        std::lock_guard lock(exportMutex);
        return bytes + canvas.sizeInBytes() + encoder.retainedBytes();
    }

    void releaseWhenIdle()
    {
        std::unique_lock lock(idleMutex);
        while (!stopping) {
            if (!holding || active > 0) {
                idleChanged.wait(lock);
                continue;
            }
            const auto due = idleSince + idleDelay;
            if (idleChanged.wait_until(lock, due) != std::cv_status::timeout || active > 0 || !holding
                || std::chrono::steady_clock::now() < due)
                continue;
            lock.unlock();
            // An operation that started meanwhile keeps the memory; its end
            // starts the wait again.
            std::unique_lock operation(operationMutex, std::try_to_lock);
            if (operation.owns_lock())
                releaseMemory();
            lock.lock();
            if (operation.owns_lock() && active == 0)
                holding = false;
        }
    }
};

// Marks one operation: it runs alone, and the pipeline is idle once the last ends.
class ImagePipeline::Operation {
public:
    explicit Operation(State& state) : state_(state), lock_(state.operationMutex)
    {
        std::lock_guard idle(state_.idleMutex);
        ++state_.active;
    }
    ~Operation()
    {
        std::lock_guard idle(state_.idleMutex);
        if (--state_.active == 0) {
            state_.holding = true;
            state_.idleSince = std::chrono::steady_clock::now();
            state_.idleChanged.notify_all();
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    State& state_;
    std::unique_lock<std::recursive_mutex> lock_;
};

ImagePipeline& ImagePipeline::shared()
{
    static ImagePipeline instance;
    static const bool stopsWithTheApplication = [] {
        PoolLifetime::stopWithTheApplication(instance.pool_);
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return instance;
}

ImagePipeline::ImagePipeline() : state_(new State), pool_(new QThreadPool)
{
    // One operation at a time, in the order queued.
    pool_->setMaxThreadCount(1);
    state_->releaser = std::thread([this] { state_->releaseWhenIdle(); });
}

ImagePipeline::~ImagePipeline()
{
    pool_->waitForDone();
    {
        std::lock_guard lock(state_->idleMutex);
        state_->stopping = true;
        state_->idleChanged.notify_all();
    }
    state_->releaser.join();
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

QFuture<QSize> ImagePipeline::photoSize(const QString& file)
{
    return run([this, file] { return photoSizeNow(file); });
}

QFuture<QString> ImagePipeline::exportPhoto(const PhotoItem& item, const ExportOptions& options, CancelToken cancel)
{
    return run([this, item, options, cancel] { return exportPhotoNow(item, options, cancel); });
}

void ImagePipeline::waitForIdle()
{
    pool_->waitForDone();
}

bool ImagePipeline::waitForIdle(std::chrono::milliseconds timeout)
{
    return pool_->waitForDone(int(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX)));
}

void ImagePipeline::releaseMemoryNow()
{
    Operation operation(*state_);
    state_->releaseMemory();
}

qint64 ImagePipeline::retainedBytes() const
{
    std::lock_guard lock(state_->operationMutex);
    return state_->retainedBytes();
}

int ImagePipeline::fileDecodesForTesting() const
{
    return state_->fileDecodes;
}

void ImagePipeline::setIdleReleaseDelayForTesting(std::chrono::milliseconds delay)
{
    std::lock_guard lock(state_->idleMutex);
    state_->idleDelay = delay;
    state_->idleChanged.notify_all();
}

void ImagePipeline::setExportCheckpointHookForTesting(std::function<void(ExportCheckpoint)> hook)
{
    std::lock_guard lock(state_->exportMutex);
    state_->checkpointHook = std::move(hook);
}

QImage ImagePipeline::thumbnailNow(const QString& file, int maxPixel)
{
    Operation operation(*state_);
    return state_->read(file, maxPixel);
}

std::optional<QImage> ImagePipeline::backgroundPreviewNow(const PhotoItem& item, int maxPixel)
{
    Operation operation(*state_);
    const FrameSettings& settings = item.settings;
    if (settings.background == Backdrop::blur) {
        const QImage photo = state_->read(item.file, std::min(maxPixel, blurDecodePixel));
        return GaussianBlur::blurred(photo, blurRadius(item, photo));
    }
    if (settings.background == Backdrop::image && settings.backgroundFile)
        return state_->read(*settings.backgroundFile, maxPixel);
    return std::nullopt;
}

QList<Ink> ImagePipeline::primaryColorsNow(const QString& file)
{
    Operation operation(*state_);
    {
        std::lock_guard lock(state_->paletteMutex);
        const auto cached = state_->paletteCache.constFind(file);
        if (cached != state_->paletteCache.constEnd())
            return *cached;
    }
    const QList<Ink> colours = PhotoPalette::extract(state_->read(file, paletteDecodePixel));
    std::lock_guard lock(state_->paletteMutex);
    // No eviction order: a full cache simply starts again.
    if (state_->paletteCache.size() >= paletteCacheLimit)
        state_->paletteCache.clear();
    state_->paletteCache.insert(file, colours);
    return colours;
}

PhotoItem ImagePipeline::inspectNow(const ImportedFile& file)
{
    Operation operation(*state_);
    // Only the library file of that name is ever read.
    const QString name = QFileInfo(file.path).fileName();
    const RegularFile source = libraryFile(name);
    // The validation decode and the captions answer from one header record.
    LazyHeader header(source);
    const QSize size = state_->reducedCopy(name, versionStamp(source), header).wholeSize; // the validation decode

    PhotoItem item;
    item.id = QUuid::createUuid();
    item.file = name;
    item.name = TextLines::oneLine(QFileInfo(name).completeBaseName());
    item.width = size.width();
    item.height = size.height();
    fillCaptions(item.settings, CameraCaptions::fromHeader(header.get()));
    return item;
}

QSize ImagePipeline::photoSizeNow(const QString& file)
{
    Operation operation(*state_);
    return state_->decodedSize(file);
}

QString ImagePipeline::exportPhotoNow(const PhotoItem& stored, const ExportOptions& options, const CancelToken& cancel)
{
    Operation operation(*state_);
    std::lock_guard lock(state_->exportMutex);
    state_->checkpoint(ExportCheckpoint::entry, cancel);
    const PhotoItem item = state_->withUsableSize(stored);
    const FrameSettings& settings = item.settings;

    const QSizeF canvas = exportCanvas(item, options);
    const double longEdge = std::trunc(std::max(canvas.width(), canvas.height()));
    if (!(canvas.width() * canvas.height() <= exportPixelLimit) || !(longEdge <= exportLongEdgeLimit))
        throw PipelineError(PipelineError::tooLarge);
    const int maxPixel = int(longEdge);

    // The canvas is made ready while the photo decodes: a fresh one costs
    // the kernel's first touch of every page.
    const QSize canvasSize(int(std::ceil(canvas.width())), int(std::ceil(canvas.height())));
    std::future<QImage*> canvasReady
        = std::async(std::launch::async, [this, canvasSize] { return &state_->canvasFor(canvasSize); });

    // The photo comes decoded at the size it shows, from a decode just large
    // enough, in one resample: the compositor then copies it 1:1.
    const auto visible = visiblePhoto(item, canvas);
    if (visible)
        ++state_->fileDecodes;
    const QImage photo = visible ? ImageDecoder::readRegion(libraryFile(item.file), visible->first, visible->second,
                                                            &state_->decodeBuffers)
                                 : state_->read(item.file, maxPixel);
    if (photo.isNull())
        throw PipelineError(PipelineError::unreadable);
    const QImage background = backgroundPreviewNow(item, backgroundDecodePixel).value_or(QImage());
    const auto logoName = logoFile(settings);
    const QImage logo = logoName ? state_->read(*logoName, std::min(maxPixel, logoDecodePixel)) : QImage();
    const QImage signature = settings.handwritingFile
                                 ? state_->read(*settings.handwritingFile, std::min(maxPixel, signatureDecodePixel))
                                 : QImage();
    state_->checkpoint(ExportCheckpoint::decoded, cancel);

    QImage& image = *canvasReady.get();
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        CompositionRenderer::draw(painter, item, settings, canvas, photo, background, logo, signature);
    }
    state_->checkpoint(ExportCheckpoint::rendered, cancel);

    if (options.format == ExportFormat::png)
        return writeExport(state_->encoder.png(image), options.format);
    const QByteArrayView jpeg = state_->encoder.jpeg(
        image, options.maxMB, [&] { state_->checkpoint(ExportCheckpoint::searchRound, cancel); });
    return writeExport(jpeg, options.format);
}
