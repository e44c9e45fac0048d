/*
 * Connects the signature studio to the editor model. prepare renders, on the shared image
 * pipeline, a white reference image of the current photo's composition and loads any existing
 * signature, as kept strokes when their size matches, else as a raster base layer. saver returns
 * the callback the studio calls with its result: a null overlay removes the signature, and
 * otherwise the PNG and kept strokes are written on a worker thread before apply stores the new
 * settings. apply and remove each call checkpoint, update and loadPreview on the model, in that
 * order.
 */
#include "signature/HandwritingSignature.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/base/PipelineError.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/render/CompositionRenderer.h"
#include "platform/DurableFile.h"
#include "signature/InkStrokeFile.h"
#include "signature/ReferenceCanvasGeometry.h"

#include <QBuffer>
#include <QPointer>
#include <QImageWriter>
#include <QPainter>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace HandwritingSignature {

namespace {

// Where the studio puts a signature that has no position of its own.
constexpr double defaultFocusY = 0.9;

bool writePng(const QString& path, const QImage& image)
{
    // Encoding into memory first means a failed encode returns before the file on disk is touched.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return false;
    }
    // Whole and flushed to disk, as the strokes beside it are.
    return DurableFile::replace(path, bytes);
}

} // namespace

QSizeF referenceSize(const PhotoItem& item)
{
    const QSizeF canvas = item.settings.canvas(item.size(), ReferenceCanvasGeometry::maxReferenceSide);
    // Rounded to whole pixels with a floor of one, so 1079.6 × 0.3 becomes 1080 × 1.
    return QSizeF(std::max(1.0, std::round(canvas.width())), std::max(1.0, std::round(canvas.height())));
}

QImage reference(const PhotoItem& item, const QImage& photo, const QImage& background, const QImage& watermark)
{
    const QSizeF size = referenceSize(item);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // White underneath, so the composition is drawn onto an opaque image.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    CompositionRenderer::draw(painter, item, item.settings, size, photo, background, watermark, QImage());
    painter.end();
    return image;
}

double focusY(const FrameSettings& settings)
{
    // A signature with no stored position sits at 0.9 of the height.
    return settings.handwritingY.value_or(defaultFocusY);
}

QImage existingLayer(const FrameSettings& settings, const QImage& signature, QSizeF referenceSize)
{
    // No signature file set, or an image that failed to load, gives a null layer.
    if (!settings.handwritingFile || signature.isNull())
        return {};
    QImage layer(referenceSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The old signature is scaled into the rectangle it occupies on the reference.
    painter.drawImage(CompositionRenderer::signatureRect(settings, referenceSize, signature.size()), signature);
    painter.end();
    return layer;
}

InkSignature existingSignature(const FrameSettings& settings, const QImage& signature, QSizeF referenceSize)
{
    if (!settings.handwritingFile || signature.isNull())
        return {};
    const std::optional<QString> strokesFile = FrameSettings::handwritingStrokesFile(*settings.handwritingFile);
    // Strokes are read only when the signature file has a matching strokes file name.
    const std::optional<InkStrokeFile::Content> kept =
        strokesFile ? InkStrokeFile::read(*strokesFile) : std::nullopt;
    // Strokes drawn on another size of image are not this image's.
    if (kept && std::abs(kept->referenceSize.width() - signature.width()) <= 1
        && std::abs(kept->referenceSize.height() - signature.height()) <= 1)
        return kept->signature.placed(kept->referenceSize,
                                      CompositionRenderer::signatureRect(settings, referenceSize, signature.size()));
    InkSignature layer;
    // Without matching strokes, the old signature becomes the drawing's raster base.
    layer.drawing.base = existingLayer(settings, signature, referenceSize);
    return layer;
}

FrameSettings withSignature(FrameSettings settings, const QString& file, QSizeF overlaySize)
{
    settings.handwritingFile = file;
    // Aspect is width over height with the height floored at 1, so a 600 × 200 overlay gives 3.
    settings.handwritingAspect = overlaySize.width() / std::max(overlaySize.height(), 1.0);
    // Whatever the earlier placement, the new overlay is centred at full width.
    settings.handwritingX = 0.5;
    settings.handwritingY = 0.5;
    settings.handwritingWidth = 1.0;
    return settings;
}

QFuture<std::optional<QString>> writeOverlay(const QImage& overlay, const InkSignature& signature)
{
    return QtConcurrent::run([overlay, signature]() -> std::optional<QString> {
        // A fresh UUID name, so each save writes a new file rather than overwriting the previous
        // one.
        const QString name = QStringLiteral("handwriting-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const std::optional<QString> path = LibraryPaths::resolve(name);
        // No library path, a null overlay or a failed PNG write gives nullopt, and no strokes are
        // written.
        if (!path || overlay.isNull() || !writePng(*path, overlay))
            return std::nullopt;
        // The strokes file is optional and its write result is not checked; the PNG name is
        // returned either way.
        if (InkStrokeFile::canKeep(signature))
            InkStrokeFile::write(*FrameSettings::handwritingStrokesFile(name), {QSizeF(overlay.size()), signature});
        return name;
    });
}

bool apply(EditorModel& model, const QString& file, QSizeF overlaySize)
{
    const std::optional<PhotoItem> current = model.current();
    // No current photo: nothing changes and false is returned.
    if (!current)
        return false;
    model.checkpoint();
    model.update(withSignature(current->settings, file, overlaySize));
    model.loadPreview();
    return true;
}

void remove(EditorModel& model)
{
    const std::optional<PhotoItem> current = model.current();
    // Without a signature there is nothing to remove, so no checkpoint is taken and the preview is
    // not reloaded.
    if (!current || !current->settings.handwritingFile)
        return;
    FrameSettings settings = current->settings;
    settings.handwritingFile.reset();
    settings.handwritingAspect.reset();
    settings.handwritingX.reset();
    settings.handwritingY.reset();
    settings.handwritingWidth.reset();
    model.checkpoint();
    model.update(settings);
    model.loadPreview();
}

QFuture<StudioInputs> prepare(const EditorModel& model)
{
    const std::optional<PhotoItem> current = model.current();
    // With no current photo the inputs are ready at once, left at their defaults.
    if (!current)
        return QtFuture::makeReadyFuture(StudioInputs{});
    // The item and previews are captured by value at call time, so the pipeline task does not read
    // the model.
    return ImagePipeline::shared().run([item = *current, photo = model.preview(),
                                        background = model.backgroundPreview(),
                                        watermark = model.watermarkPreview()] {
        StudioInputs inputs;
        inputs.background = reference(item, photo, background, watermark);
        inputs.focusY = focusY(item.settings);
        if (item.settings.handwritingFile) {
            try {
                // Loaded at the reference's longest side; a PipelineError from here is caught
                // below.
                const QImage signature = ImagePipeline::shared().thumbnailNow(
                    *item.settings.handwritingFile, int(ReferenceCanvasGeometry::maxReferenceSide));
                inputs.existing = existingSignature(item.settings, signature, inputs.background.size());
            } catch (const PipelineError&) {
                // An unreadable signature file: start from an empty drawing.
            }
        }
        return inputs;
    });
}

HandwritingStudio::SaveHandler saver(EditorModel& model, QObject* context)
{
    // Both pointers turn null if their objects are destroyed while a save is still running.
    QPointer<EditorModel> guardedModel(&model);
    QPointer<QObject> guardedContext(context);
    return [guardedModel, guardedContext](const HandwritingResult& result, HandwritingStudio::SaveDone done) {
        if (result.overlay.isNull()) {
            // The person cleared or erased the signature they had.
            if (guardedModel)
                remove(*guardedModel);
            // nullopt tells the studio the save succeeded.
            done(std::nullopt);
            return;
        }
        const QSize size = result.overlay.size();
        writeOverlay(result.overlay, result.signature)
            .then(guardedContext.data(), [guardedModel, size, done](std::optional<QString> file) {
                // A failed write, a model that is gone or a missing current photo all report the
                // same save-failed message.
                if (!file || !guardedModel || !apply(*guardedModel, *file, size)) {
                    done(saveFailedMessage());
                    return;
                }
                done(std::nullopt);
            });
    };
}

QString saveFailedMessage()
{
    return AppLanguage::text("无法保存手写内容。", "Could not save handwriting.",
                             "Impossible d’enregistrer l’écriture.");
}

} // namespace HandwritingSignature
