#pragma once

#include "core/CancelToken.h"
#include "document/PhotoItem.h"
#include "export/ExportThumbnails.h"
#include "export/success/PhotographyQuote.h"
#include "imaging/encode/ExportOptions.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class ExportFolder;
class FileSystemError;
class ImagePipeline;

// One export of framed photos into a folder: each photo is rendered on the
// image pipeline and written into the folder under a name of its own, one
// after another, with progress, cancellation and a result to show. Lives on
// the GUI thread; the pipeline does the rendering, the writing and the
// thumbnail decodes. Destroying it cancels the run: files already written
// stay, temporary files go.
class FolderExportRun : public QObject {
    Q_OBJECT
public:
    using Thumbnail = ExportThumbnails::Thumbnail;
    // A finished run with at least one file written.
    struct Result {
        QUuid id;
        QString folder;
        QStringList files; // in export order
        int total = 0;     // photos the run set out to write
        QList<Thumbnail> thumbnails; // of the first up to four files
        PhotographyQuote quote;
        // Why the run stopped before its last photo; nothing on success.
        std::optional<QString> failure;
    };

    static constexpr int thumbnailPixel = 700;

    explicit FolderExportRun(ImagePipeline& pipeline, QObject* parent = nullptr);
    ~FolderExportRun() override;

    // Starts writing `batch` into `folder`. Refused (false) while a run is
    // going or for an empty batch.
    bool start(const QString& folder, const QList<PhotoItem>& batch, const ExportOptions& options);
    // Stops after the photo in hand; no effect when idle.
    void cancel();

    bool working() const { return working_; }
    int progress() const { return progress_; }
    int total() const { return total_; }
    // The message of the last run that ended early.
    const std::optional<QString>& error() const { return error_; }
    void clearError();

    // The texts a run that ends early leaves in error().
    static QString cancelledText(int written);
    // The failure names the photo in hand, as the toolbar shows it (its
    // place in the batch, 0-based `index`, when it has no name).
    static QString failedText(const PhotoItem& photo, int index, const QString& description);
    // The chosen folder could not be opened (gone, not a folder, no access).
    static QString folderFailedText(const QString& reason);
    // The folder refused a file: no permission or a read-only disk; it was
    // removed during the run; any other failure, with the system's reason.
    // (A full disk names the photo too: ExportFailureTexts::noSpaceText.)
    static QString folderNotWritableText(const QString& folder);
    static QString folderRemovedText(const QString& folder);
    static QString folderWriteFailedText(const QString& folder, const QString& reason);

signals:
    void workingChanged();
    void progressChanged();
    void errorChanged();
    // A run wrote files: all of them, or those before a failure.
    void finished(const FolderExportRun::Result& result);

private:
    void exportNext();
    void photoDone(const QString& file);
    void endCancelled();
    void endFailed(const QString& message);
    void publish(std::optional<QString> failure);
    QString folderFailure(const FileSystemError& error) const;
    void stop();
    void setError(std::optional<QString> error);

    ImagePipeline& pipeline_;
    CancelToken cancel_;
    std::shared_ptr<const ExportFolder> folder_;
    QString rememberedFolder_;
    QList<PhotoItem> batch_;
    ExportOptions options_;
    QStringList files_;
    bool working_ = false;
    int progress_ = 0;
    int total_ = 0;
    std::optional<QString> error_;
};
