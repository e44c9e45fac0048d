#include "imaging/pipeline/PipelinePreviewSource.h"

#include "imaging/pipeline/ImagePipeline.h"

namespace {

// Long-edge limits of each decode.
constexpr int photoPixel = 1400;
constexpr int backgroundPixel = 1200;
constexpr int logoPixel = 600;
constexpr int signaturePixel = 1200;

// A logo, background or signature that cannot be read leaves the photo
// shown without it; only the photo itself failing fails the load.
template <typename Read>
auto optionalImage(bool& missing, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const PipelineError&) {
        missing = true;
        return {};
    }
}

// The steps in order, on the calling thread (the pipeline's executor).
PreviewImages loadNow(ImagePipeline& pipeline, const PhotoItem& item, const QImage& decodedPhoto,
                      const CancelToken& cancel)
{
    PreviewImages images;
    const FrameSettings& settings = item.settings;
    images.photo = decodedPhoto.isNull() ? pipeline.thumbnailNow(item.file, photoPixel) : decodedPhoto;
    if (cancel.isCancelled())
        return images;

    // A blurred background is the photo itself: its failure is the photo's.
    if (settings.background == Backdrop::image) {
        images.background = optionalImage(images.backgroundMissing,
                                          [&] { return pipeline.backgroundPreviewNow(item, backgroundPixel); });
    } else {
        images.background = pipeline.backgroundPreviewNow(item, backgroundPixel);
    }
    if (cancel.isCancelled())
        return images;

    images.palette = pipeline.primaryColorsNow(item.file);
    if (cancel.isCancelled())
        return images;

    // The logo is the image of the layer at position 3, shown or not.
    const std::optional<QString> logo = settings.layers.value(LayerIndex::watermark).imageFile;
    if (logo) {
        images.watermark =
            optionalImage(images.watermarkMissing, [&] { return pipeline.thumbnailNow(*logo, logoPixel); });
    }
    if (cancel.isCancelled())
        return images;

    if (settings.handwritingFile) {
        images.handwriting = optionalImage(images.handwritingMissing, [&] {
            return pipeline.thumbnailNow(*settings.handwritingFile, signaturePixel);
        });
    }
    return images;
}

} // namespace

QFuture<PreviewImages> PipelinePreviewSource::load(const PhotoItem& item, const QImage& decodedPhoto,
                                                   const CancelToken& cancel)
{
    // One job on the serial executor runs the steps back to back; a
    // cancelled load skips the steps it has not reached.
    return ImagePipeline::shared().run(
        [item, decodedPhoto, cancel] { return loadNow(ImagePipeline::shared(), item, decodedPhoto, cancel); });
}

QFuture<QSize> PipelinePreviewSource::photoSize(const QString& file)
{
    return ImagePipeline::shared().photoSize(file);
}

std::shared_ptr<PreviewSource> PipelinePreviewSource::shared()
{
    static const std::shared_ptr<PreviewSource> source = std::make_shared<PipelinePreviewSource>();
    return source;
}
