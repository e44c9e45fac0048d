#include "imaging/ImagePipeline.h"

#include "document/LibraryPaths.h"
#include "imaging/CameraCaptions.h"
#include "imaging/GaussianBlur.h"
#include "imaging/ImageDecoder.h"
#include "imaging/PhotoPalette.h"

#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <mutex>

namespace {

constexpr int blurDecodePixel = 500;
constexpr double blurRadiusAt500 = 22;
constexpr int paletteDecodePixel = 120;
constexpr int paletteCacheLimit = 100;
constexpr int validationDecodePixel = 100;

// The decoder behind every operation: a library file by plain name only.
QImage read(const QString& file, int maxPixel)
{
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
    const double reference = photoLong > 0 ? std::min<double>(blurDecodePixel, photoLong) : blurDecodePixel;
    const double decodedLong = std::max(decoded.width(), decoded.height());
    return blurRadiusAt500 * std::min(1.0, decodedLong / reference);
}

void fillCaptions(FrameSettings& settings, const CameraCaptions& captions)
{
    settings.layers[LayerIndex::brand].text = captions.make;
    settings.layers[LayerIndex::model].text = captions.model;
    settings.layers[LayerIndex::exif].text = captions.settings;
    if (captions.date)
        settings.layers[LayerIndex::date].text = *captions.date;
}

} // namespace

struct ImagePipeline::State {
    std::mutex paletteMutex;
    QHash<QString, QList<Ink>> paletteCache;
};

ImagePipeline& ImagePipeline::shared()
{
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

void ImagePipeline::waitForIdle()
{
    pool_->waitForDone();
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
