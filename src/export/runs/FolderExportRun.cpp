/*
 * Drives a folder export one photo at a time. Start opens the folder once and records it for crash
 * cleanup. Then exportNext puts the next photo on the pipeline, and its completion callback either
 * moves on through photoDone or ends the run. Each pipeline job renders into a temporary file and
 * writes it into the folder, wrapping folder errors so the callback can tell the folder's fault
 * from the photo's. Publish keeps the files still in the folder, reads their thumbnails and emits
 * finished. Every ending goes through stop, which drops the folder and the cleanup record.
 */
#include "export/runs/FolderExportRun.h"

#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "export/runs/ExportFailureTexts.h"
#include "export/runs/PhotoInMessage.h"
#include "export/success/PhotographyQuotes.h"
#include "imaging/base/PipelineError.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/ExportCleanup.h"
#include "platform/ExportFolder.h"

#include <QDir>
#include <QException>
#include <QFile>
#include <QFileInfo>
#include <QUnhandledException>

namespace {

// The pipeline's temporary file lives only as long as the step that copies it.
struct RemovedOnExit {
    QString path;
    // Removes the temporary file however the copying step ends: by returning, by a write error, or
    // by the cancel throw after rendering.
    ~RemovedOnExit() { QFile::remove(path); }
};

// The chosen folder refused the file: the folder is the cause, not the photo.
class FolderWriteFailed : public QException {
public:
    // raise and clone let the exception travel through a QFuture from the pipeline to the callback
    // as a QException.
    explicit FolderWriteFailed(FileSystemError error) : error(std::move(error)) {}
    void raise() const override { throw *this; }
    FolderWriteFailed* clone() const override { return new FolderWriteFailed(*this); }

    FileSystemError error;
};

// Renders one photo and writes it into the folder; runs on the pipeline.
QString exportOne(ImagePipeline& pipeline, const PhotoItem& photo, const ExportOptions& options,
                  const ExportFolder& folder, const CancelToken& cancel)
{
    // Checked before rendering, so a run cancelled between photos starts no new render.
    if (cancel.isCancelled())
        throw PipelineCancelled();
    const RemovedOnExit temporary{pipeline.exportPhotoNow(photo, options, cancel)};
    // A photo that passes this check is written and counted.
    if (cancel.isCancelled())
        throw PipelineCancelled();
    try {
        return folder.write(temporary.path, photo.name, options.format);
    } catch (const FileSystemError& error) {
        // An error on the temporary path means the render could not be read back. It is rethrown
        // as is, so the callback reports it against the photo. An error on any other path is the
        // folder's.
        if (error.path() == temporary.path)
            throw; // the render could not be read back
        throw FolderWriteFailed(error);
    }
}

} // namespace

FolderExportRun::FolderExportRun(ImagePipeline& pipeline, QObject* parent)
    : QObject(parent)
    , pipeline_(pipeline)
{
}

FolderExportRun::~FolderExportRun()
{
    cancel_.cancel();
}

bool FolderExportRun::start(const QString& folder, const QList<PhotoItem>& batch, const ExportOptions& options)
{
    if (working_ || batch.isEmpty())
        return false;
    // Each run gets a new token, so a cancel from an earlier run does not carry over.
    cancel_ = CancelToken();
    batch_ = batch;
    options_ = options;
    files_.clear();
    working_ = true;
    emit workingChanged();
    progress_ = 0;
    total_ = int(batch.size());
    emit progressChanged();
    setError(std::nullopt);
    // Opened once: the whole run writes into this folder, wherever it goes meanwhile.
    try {
        // If opening throws, the run ends failed at once. start still returns true, because the
        // run began and its end is reported through error().
        folder_ = std::make_shared<const ExportFolder>(folder);
    } catch (const FileSystemError& error) {
        endFailed(folderFailedText(error.reason()));
        return true;
    }
    // Until the run ends, a start after a crash knows to tidy this folder.
    rememberedFolder_ = folder;
    ExportCleanup::remember(folder);
    exportNext();
    return true;
}

void FolderExportRun::cancel()
{
    if (working_)
        cancel_.cancel();
}

void FolderExportRun::clearError()
{
    setError(std::nullopt);
}

void FolderExportRun::exportNext()
{
    // Cancellation is checked here between photos, as well as twice inside exportOne.
    if (cancel_.isCancelled())
        return endCancelled();
    // files_ counts the photos written and is also the index of the next one. With a batch of 3
    // and 2 files written, batch_[2] goes next; with 3 written, the run publishes with no failure.
    if (files_.size() == batch_.size())
        return publish(std::nullopt);
    const PhotoItem photo = batch_[files_.size()];
    ImagePipeline* pipeline = &pipeline_;
    const QFuture<QString> future = pipeline_.run(
        [pipeline, photo, options = options_, folder = folder_, cancel = cancel_] {
            return exportOne(*pipeline, photo, options, *folder, cancel);
        });
    onFinished(this, future, [this](const QFuture<QString>& done) {
        // result() rethrows whatever the job threw, and each kind of error becomes its own
        // message.
        try {
            photoDone(done.result());
        } catch (const PipelineCancelled&) {
            endCancelled();
        } catch (const FolderWriteFailed& failed) {
            endFailed(folderFailure(failed.error));
        } catch (const PipelineError& error) {
            // The failed photo was never appended, so files_.size() still indexes it.
            endFailed(failedText(batch_[files_.size()], int(files_.size()), error.errorDescription()));
        } catch (const FileSystemError& error) {
            endFailed(failedText(batch_[files_.size()], int(files_.size()), fileSystemErrorDescription(error)));
        } catch (const QUnhandledException&) {
            endFailed(failedText(batch_[files_.size()], int(files_.size()),
                                 AppLanguage::text("未知错误", "unknown error", "erreur inconnue")));
        }
    });
}

void FolderExportRun::photoDone(const QString& file)
{
    // Progress moves only after a file is written. Starting the next photo from here keeps exactly
    // one job in flight.
    files_.append(file);
    ++progress_;
    emit progressChanged();
    exportNext();
}

void FolderExportRun::endCancelled()
{
    // A cancelled run emits no finished; the files it wrote stay, and the message counts them.
    setError(cancelledText(int(files_.size())));
    stop();
}

void FolderExportRun::endFailed(const QString& message)
{
    setError(message);
    // With no file written there is nothing to show, so the run only stops. Otherwise the written
    // files are published with the failure attached.
    if (files_.isEmpty())
        return stop();
    publish(message);
}

void FolderExportRun::publish(std::optional<QString> failure)
{
    // Every file is where the folder is now, also if it moved during the
    // run; only those still there count.
    const QDir folder(folder_->path());
    QStringList there;
    for (const QString& file : std::as_const(files_)) {
        const QString name = QFileInfo(file).fileName();
        // For example, /old/a.jpg becomes /new/a.jpg if the folder moved to /new and still holds
        // a.jpg.
        if (folder_->holds(name))
            there << folder.filePath(name);
    }
    files_ = there;
    if (files_.isEmpty() && (failure || folder_->isGone())) {
        // With no file left, the failure is shown if there was one; otherwise the folder was
        // removed, and that is shown.
        setError(failure.value_or(folderRemovedText(folder_->path())));
        return stop();
    }
    // The pipeline job gets a copy of the list, not files_ itself.
    const QStringList files = files_;
    onFinished(this, pipeline_.run([files] { return ExportThumbnails::read(files, thumbnailPixel); }),
               [this, failure, folder](const QFuture<QList<Thumbnail>>& done) {
                   Result result;
                   result.id = QUuid::createUuid();
                   result.folder = folder.path();
                   result.files = files_;
                   result.total = total_;
                   result.thumbnails = done.result();
                   result.quote = PhotographyQuotes::random();
                   result.failure = failure;
                   // stop runs before finished is emitted, so a listener already sees working()
                   // false and can start another run.
                   stop();
                   emit finished(result);
               });
}

void FolderExportRun::stop()
{
    // std::exchange empties the name, so the folder is forgotten once per run.
    if (!rememberedFolder_.isEmpty())
        ExportCleanup::forget(std::exchange(rememberedFolder_, QString()));
    // Releases the run's hold on the folder; a pipeline job may still hold its own copy of the
    // pointer.
    folder_.reset();
    batch_.clear();
    working_ = false;
    emit workingChanged();
}

void FolderExportRun::setError(std::optional<QString> error)
{
    // errorChanged is emitted only when the message really changes.
    if (error_ == error)
        return;
    error_ = std::move(error);
    emit errorChanged();
}

QString FolderExportRun::cancelledText(int written)
{
    const QString n = QString::number(written);
    // English takes the singular for one photo, French for none or one.
    return AppLanguage::text(
        QStringLiteral("已取消。已导出的 %1 张保留在文件夹中。").arg(n),
        written == 1 ? QStringLiteral("Cancelled. 1 exported photo remains in the folder.")
                     : QStringLiteral("Cancelled. %1 exported photos remain in the folder.").arg(n),
        written <= 1 ? QStringLiteral("Annulé. %1 photo exportée reste dans le dossier.").arg(n)
                     : QStringLiteral("Annulé. %1 photos exportées restent dans le dossier.").arg(n));
}

QString FolderExportRun::folderFailedText(const QString& reason)
{
    // The reason is filled in after the language is chosen, so it appears in every language as the
    // system gave it.
    return AppLanguage::text("无法打开导出文件夹（%1）。", "The export folder could not be opened (%1).",
                             "Impossible d’ouvrir le dossier d’export (%1).")
        .arg(reason);
}

QString FolderExportRun::failedText(const PhotoItem& photo, int index, const QString& description)
{
    const QString named = PhotoInMessage::phrase(photo, index);
    // The description is appended after the translated prefix and keeps whatever language it
    // arrives in, for example "Export of … failed: unknown error".
    return AppLanguage::text(QStringLiteral("导出%1失败：").arg(named), QStringLiteral("Export of %1 failed: ").arg(named),
                             QStringLiteral("Échec de l’export de %1 : ").arg(named))
           + description;
}

QString FolderExportRun::folderNotWritableText(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(
        QStringLiteral("Tavelo 无法写入文件夹“%1”。请检查文件夹权限，然后重新导出。").arg(shown),
        QStringLiteral("Tavelo cannot write into the folder “%1”. Check the folder’s permissions, then export again.")
            .arg(shown),
        QStringLiteral("Tavelo ne peut pas écrire dans le dossier « %1 ». Vérifiez les droits du dossier, puis "
                       "exportez de nouveau.")
            .arg(shown));
}

QString FolderExportRun::folderRemovedText(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(QStringLiteral("导出期间，文件夹“%1”已被删除。").arg(shown),
                             QStringLiteral("The folder “%1” was removed during the export.").arg(shown),
                             QStringLiteral("Le dossier « %1 » a été supprimé pendant l’export.").arg(shown));
}

QString FolderExportRun::folderWriteFailedText(const QString& folder, const QString& reason)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(QStringLiteral("无法写入文件夹“%1”（%2）。").arg(shown, reason),
                             QStringLiteral("Could not write into the folder “%1” (%2).").arg(shown, reason),
                             QStringLiteral("Impossible d’écrire dans le dossier « %1 » (%2).").arg(shown, reason));
}

QString FolderExportRun::folderFailure(const FileSystemError& error) const
{
    // The order matters: a vanished folder is reported as removed even when the error also reads
    // as refused or out of space, and a refusal is reported before a full disk.
    if (folder_->isGone())
        return folderRemovedText(folder_->path());
    if (error.isWriteRefused())
        return folderNotWritableText(folder_->path());
    if (error.isOutOfSpace())
        return ExportFailureTexts::noSpaceText(batch_[files_.size()], int(files_.size()), folder_->path());
    return folderWriteFailedText(folder_->path(), error.reason());
}
