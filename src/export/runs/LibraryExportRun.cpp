/*
 * Drives one library export as a chain of callbacks on the GUI thread. start checks library
 * access. renderNext then renders one photo at a time on the pipeline and calls itself again from
 * each completion. addToLibrary hands every rendered file to PhotoLibrary::add in one task, and
 * finishSaved stores the thumbnails and reports success. Every path ends in stop, directly or
 * through fail for a cancellation, a render error or a library error. Pipeline tasks capture
 * copies and the shared Handoff, not the run, and a rendered file comes back only through that
 * Handoff.
 */
#include "export/runs/LibraryExportRun.h"

#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "export/runs/ExportFailureTexts.h"
#include "export/runs/ExportReviewPolicy.h"
#include "export/runs/PhotoInMessage.h"
#include "export/success/PhotographyQuotes.h"
#include "imaging/base/PipelineError.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/ExportFileLifetime.h"
#include "platform/ExportFolder.h"
#include "platform/Haptics.h"
#include "platform/PhotoLibrary.h"
#include "platform/ReviewRequester.h"

#include <QDir>
#include <QFile>

#include <mutex>

// A rendered file passes from the pipeline to the run through here, so that a
// file finished after the run is gone is deleted instead of forgotten.
struct LibraryExportRun::Handoff {
    // Guards both fields, since deliver runs on the pipeline while take and abandon run on the
    // run's thread.
    std::mutex mutex;
    // Set once by abandon and never cleared; from then on each delivered path is removed at once.
    bool abandoned = false;
    std::optional<QString> pending;

    // On the pipeline: keeps `path` for the run, or deletes it.
    void deliver(const QString& path)
    {
        const std::lock_guard lock(mutex);
        if (abandoned)
            QFile::remove(path);
        else
            pending = path;
    }
    // Hands over and forgets the delivered path, so a second take, or a later abandon, finds
    // nothing; the caller then owns the file.
    std::optional<QString> take()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(pending, std::nullopt);
    }
    // Called from the destructor: removes a file delivered but not yet taken, and makes any later
    // delivery remove its own.
    void abandon()
    {
        const std::lock_guard lock(mutex);
        abandoned = true;
        if (pending)
            QFile::remove(*std::exchange(pending, std::nullopt));
    }
};

namespace {

// Nothing when `done` succeeded, else its failure in the interface language.
template <typename T>
std::optional<QString> failure(QFuture<T> done)
{
    // waitForFinished rethrows what the task stored; the catches turn known error types into their
    // own texts, and any other QException falls through to the generic text below.
    try {
        done.waitForFinished();
        return std::nullopt;
    } catch (const PipelineError& error) {
        return error.errorDescription();
    } catch (const FileSystemError& error) {
        return fileSystemErrorDescription(error);
    } catch (const QException&) {
    }
    return AppLanguage::text("未知错误", "unknown error", "erreur inconnue");
}

} // namespace

// Handoff and ExportFileLifetime are shared so that pipeline tasks and the success screen can hold
// them past the run's lifetime.
LibraryExportRun::LibraryExportRun(ImagePipeline& pipeline, QObject* parent)
    : QObject(parent)
    , pipeline_(pipeline)
    , handoff_(std::make_shared<Handoff>())
    , exportFiles_(std::make_shared<ExportFileLifetime>())
{
}

LibraryExportRun::~LibraryExportRun()
{
    // Cancels first so a pending render stops at its next check, then abandons the handoff so a
    // render already past that check deletes its file.
    cancel_.cancel();
    handoff_->abandon();
}

bool LibraryExportRun::start(const QList<PhotoItem>& batch, const ExportOptions& options)
{
    // A refused start changes nothing, so the previous run's state stays readable.
    if (working_ || batch.isEmpty())
        return false;
    exportFiles_->clear();
    // A fresh token, so a cancellation of the previous run does not stop this one at its first
    // check.
    cancel_ = CancelToken();
    batch_ = batch;
    options_ = options;
    working_ = true;
    savingToLibrary_ = false;
    permissionDenied_ = false;
    progress_ = 0;
    total_ = int(batch.size());
    error_.reset();
    files_.clear();
    thumbnails_.clear();
    quote_.reset();
    emit changed();

    // When access is refused the run still counts as started (true) but ends at once, with
    // permissionDenied_ set and an error naming the folder; nothing is rendered.
    if (PhotoLibrary::requestAuthorization() != PhotoLibrary::Authorization::authorized) {
        permissionDenied_ = true;
        error_ = notAllowedText(QDir::toNativeSeparators(PhotoLibrary::folder()));
        stop();
        return true;
    }
    renderNext();
    return true;
}

void LibraryExportRun::cancel()
{
    if (working_ && !savingToLibrary_)
        cancel_.cancel();
}

void LibraryExportRun::renderNext()
{
    // Checked between photos as well as inside the task, so a cancel that arrives while a render
    // finishes stops before the next one starts.
    if (cancel_.isCancelled())
        return fail(cancelledText());
    // Photos are rendered in batch order: files_.size() is both the count done and the index of
    // the next photo, e.g. with 2 of 3 done it renders batch_[2].
    if (files_.size() == batch_.size())
        return addToLibrary();
    ImagePipeline* pipeline = &pipeline_;
    const QFuture<void> future = pipeline_.run(
        [pipeline, photo = batch_[files_.size()], options = options_, cancel = cancel_, handoff = handoff_] {
            if (cancel.isCancelled())
                throw PipelineCancelled();
            handoff->deliver(pipeline->exportPhotoNow(photo, options, cancel));
        });
    onFinished(this, future, [this](const QFuture<void>& done) {
        // The file is ours whatever happens next: a failure clears it with the rest.
        if (const std::optional<QString> path = handoff_->take()) {
            exportFiles_->files.append(*path);
            files_.append(*path);
            ++progress_;
            emit changed();
            return renderNext();
        }
        // No file came back: a cancel wins over whatever the task threw, so a cancelled render
        // reads as a cancellation, not a failure.
        if (cancel_.isCancelled())
            return fail(cancelledText());
        // The photo that failed is the one after those already rendered, so its 0-based index is
        // files_.size().
        const int index = int(files_.size());
        fail(processingFailedText(batch_[index], index, failure(done).value_or(QString())));
    });
}

void LibraryExportRun::addToLibrary()
{
    // From here cancel() is ignored: the library step is all or nothing and runs to its end.
    savingToLibrary_ = true;
    emit changed();
    QStringList names;
    for (const PhotoItem& photo : batch_)
        names << photo.name;
    const ExportFormat format = options_.format;
    // Copied so the pipeline task reads its own list, not the run's members.
    const QStringList files = files_;
    const QFuture<QStringList> added =
        pipeline_.run([files, names, format] { return PhotoLibrary::add(files, names, format); });
    onFinished(this, added, [this](const QFuture<QStringList>& done) {
        const std::optional<QString> problem = libraryFailure(done);
        if (!problem) {
            // From here on the run's files are the library's: they outlive
            // the sheet, so whatever is shared from them stays. The rendered
            // copies are no longer needed.
            files_ = done.result();
            exportFiles_->clear();
            const QStringList files = files_;
            // Thumbnails are read from the library's files on the pipeline; savingToLibrary_ stays
            // set until finishSaved calls stop, so cancel stays ignored meanwhile.
            onFinished(this, pipeline_.run([files] { return ExportThumbnails::read(files, thumbnailPixel); }),
                       [this](const QFuture<QList<ExportThumbnails::Thumbnail>>& read) { finishSaved(read.result()); });
            return;
        }
        savingToLibrary_ = false; // the failure is the library's, not the render's
        fail(*problem);
    });
}

std::optional<QString> LibraryExportRun::libraryFailure(QFuture<QStringList> done) const
{
    try {
        done.waitForFinished();
        return std::nullopt;
    } catch (const ExportFolder::BatchError& error) {
        // A full disk is the folder's: the photo that did not fit and where.
        if (error.isOutOfSpace() && error.index() >= 0 && error.index() < batch_.size())
            return noSpaceText(batch_[error.index()], int(error.index()), PhotoLibrary::folder());
    } catch (const QException&) {
    }
    // failure waits on the same future again and sorts the stored exception into a description for
    // the generic text.
    return libraryFailedText(failure(done).value_or(QString()));
}

void LibraryExportRun::finishSaved(const QList<ExportThumbnails::Thumbnail>& thumbnails)
{
    quote_ = PhotographyQuotes::random();
    thumbnails_ = thumbnails;
    saved_ = true;
    Haptics::success();
    // A review is requested only when ExportReviewPolicy::recordSuccess returns true for this
    // success.
    if (ExportReviewPolicy::recordSuccess())
        ReviewRequester::requestReview();
    // succeeded is emitted after stop, so listeners already see working() false and saved() true,
    // with the thumbnails and quote in place.
    stop();
    emit succeeded();
}

void LibraryExportRun::fail(const QString& message)
{
    error_ = message;
    // A failed run keeps no files: the temporary renders are released and files() becomes empty.
    exportFiles_->clear();
    files_.clear();
    stop();
}

void LibraryExportRun::stop()
{
    // Only the batch is dropped; options_, total_ and progress_ stay readable after the run ends.
    batch_.clear();
    working_ = false;
    savingToLibrary_ = false;
    emit changed();
}

QString LibraryExportRun::cancelledText()
{
    return AppLanguage::text("已取消导出，本次未向图片文件夹添加照片。",
                             "Export cancelled. No photos were added to your Pictures folder.",
                             "Export annulé. Aucune photo n’a été ajoutée.");
}

QString LibraryExportRun::processingFailedText(const PhotoItem& photo, int index, const QString& description)
{
    const QString named = PhotoInMessage::phrase(photo, index);
    return AppLanguage::text(
               QStringLiteral("无法处理%1，本组尚未保存到图片文件夹：").arg(named),
               QStringLiteral("Could not process %1. The batch has not been saved to Pictures: ").arg(named),
               QStringLiteral("Traitement de %1 impossible. Rien n’a été enregistré dans Images : ").arg(named))
           + description;
}

QString LibraryExportRun::libraryFailedText(const QString& description)
{
    return AppLanguage::text("保存到图片文件夹失败：", "Could not save to Pictures: ",
                             "Enregistrement dans Images impossible : ")
           + description;
}

QString LibraryExportRun::noSpaceText(const PhotoItem& photo, int index, const QString& folder)
{
    // All or nothing: the photos before it are not there either.
    return ExportFailureTexts::noSpaceText(photo, index, folder)
           + AppLanguage::text("未保存照片。", " No photos were saved.", " Aucune photo enregistrée.");
}

QString LibraryExportRun::notAllowedText(const QString& folder)
{
    return AppLanguage::text(
        QStringLiteral("未保存照片。Tavelo 无法写入 %1，请检查文件夹权限后重试。").arg(folder),
        QStringLiteral("No photos were saved. Tavelo cannot write to %1. Check the folder’s permissions, then try again.")
            .arg(folder),
        QStringLiteral("Aucune photo enregistrée. Tavelo ne peut pas écrire dans %1. Vérifiez les droits du dossier, "
                       "puis réessayez.")
            .arg(folder));
}
