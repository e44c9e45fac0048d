#include "collage/CollageSaver.h"

#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "document/BuiltInTemplate.h"
#include "document/LibraryPaths.h"
#include "imaging/base/PipelineError.h"
#include "imaging/encode/ExportEncoder.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <mutex>

// What the job and its owner share. A file written by the job is removed by
// whichever of the two learns second that the save was cancelled, so no
// order of cancel and completion leaves it behind.
struct CollageSaver::Shared {
    CancelToken token;
    std::mutex mutex;
    bool cancelled = false;
    bool delivered = false;
    QString writtenPath;

    void cancel()
    {
        token.cancel();
        std::lock_guard lock(mutex);
        cancelled = true;
        if (!delivered && !writtenPath.isEmpty())
            QFile::remove(writtenPath);
    }

    // Called by the job once its file is in place; false when the save was
    // cancelled meanwhile (the file is then already gone).
    bool keep(const QString& path)
    {
        std::lock_guard lock(mutex);
        if (cancelled) {
            QFile::remove(path);
            return false;
        }
        writtenPath = path;
        return true;
    }

    // Called on the owner's thread with the result; false when cancelled.
    bool deliver()
    {
        std::lock_guard lock(mutex);
        if (cancelled)
            return false;
        delivered = true;
        return true;
    }
};

namespace {

void pass(CollageSaver::Stage stage, const CancelToken& cancel, const CollageSaver::StageHook& hook)
{
    if (hook)
        hook(stage);
    if (cancel.isCancelled())
        throw PipelineCancelled();
}

QString newFileName()
{
    return QStringLiteral("collage-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".jpg");
}

} // namespace

CollageSaver::CollageSaver(QObject* context, CollageRenderer::Input input, Done done, StageHook hook)
    : shared_(std::make_shared<Shared>())
{
    const QSize size = input.size;
    const QFuture<QString> future = ImagePipeline::shared().run([input = std::move(input), shared = shared_, hook = std::move(hook)] {
        const QString file = saveNow(input, shared->token, hook);
        const auto path = LibraryPaths::resolve(file);
        if (!path || !shared->keep(*path))
            throw PipelineCancelled();
        return file;
    });
    onFinished(context, future, [shared = shared_, done = std::move(done), size](const QFuture<QString>& future) {
        std::optional<PhotoItem> item;
        bool cancelled = false;
        try {
            item = newPhoto(future.result(), size);
        } catch (const PipelineCancelled&) {
            cancelled = true;
        } catch (const QException&) {
            // The collage could not be encoded or written.
        }
        if (cancelled || !shared->deliver())
            return;
        done(item);
    });
}

CollageSaver::~CollageSaver()
{
    cancel();
}

void CollageSaver::cancel()
{
    shared_->cancel();
}

QImage CollageSaver::renderNow(const CollageRenderer::Input& input, const CancelToken& cancel, const StageHook& hook)
{
    ImagePipeline& pipeline = ImagePipeline::shared();
    const QImage image = CollageRenderer::render(input, [&](int slot, int longSide) {
        pass(Stage::decode, cancel, hook);
        const CollageCell& cell = input.cells.at(slot);
        if (!cell.photo || longSide <= 0)
            return QImage();
        // Decoded at the size it is drawn: the same pixels as a larger
        // decode shrunk on drawing, at a fraction of the cost.
        try {
            return pipeline.thumbnailNow(cell.photo->file, std::min(longSide, maxDecodePixel));
        } catch (const PipelineError&) {
            // A photo that cannot be read leaves its cell without a picture;
            // the rest of the collage is still worth keeping.
            return QImage();
        }
    });
    pass(Stage::rendered, cancel, hook);
    return image;
}

QString CollageSaver::saveNow(const CollageRenderer::Input& input, const CancelToken& cancel, const StageHook& hook)
{
    const QImage image = renderNow(input, cancel, hook);
    if (image.isNull())
        throw PipelineError(PipelineError::write);
    ExportEncoder encoder;
    const QByteArrayView jpeg = encoder.jpegAt(image, jpegQuality);
    if (jpeg.isEmpty())
        throw PipelineError(PipelineError::write);
    pass(Stage::encoded, cancel, hook);

    const QString name = newFileName();
    const auto path = LibraryPaths::resolve(name);
    if (!path)
        throw PipelineError(PipelineError::write);
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg.data(), jpeg.size()) != jpeg.size())
        throw FileSystemError(*path, file.errorString());
    // The last moment a cancel keeps the file from ever appearing.
    if (cancel.isCancelled()) {
        file.cancelWriting();
        throw PipelineCancelled();
    }
    if (!file.commit())
        throw FileSystemError(*path, file.errorString());
    try {
        pass(Stage::written, cancel, hook);
    } catch (const PipelineCancelled&) {
        QFile::remove(*path);
        throw;
    }
    return name;
}

PhotoItem CollageSaver::newPhoto(const QString& file, QSize size)
{
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.file = file;
    item.name = AppLanguage::text("拼图", "Collage", "Collage");
    item.width = size.width();
    item.height = size.height();
    item.settings = BuiltInTemplate(BuiltInTemplate::full).make(FrameSettings(), {});
    return item;
}
