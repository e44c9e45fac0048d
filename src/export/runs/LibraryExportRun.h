#pragma once

#include "core/CancelToken.h"
#include "document/PhotoItem.h"
#include "export/ExportThumbnails.h"
#include "export/success/PhotographyQuote.h"
#include "imaging/encode/ExportOptions.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class ExportFileLifetime;
class ImagePipeline;

// One save of framed photos into the photo library (the Pictures folder
// here): every photo is rendered on the pipeline into a temporary file, then
// the whole batch goes into the library in one step, all or nothing. After a
// success `files()` names the library's files, which outlive the run and are
// what the success screen shares; the temporary files are gone by then.
// Destroying the run cancels it; a render that finishes afterwards leaves no
// file behind.
class LibraryExportRun : public QObject {
    Q_OBJECT
public:
    static constexpr int thumbnailPixel = 800;

    explicit LibraryExportRun(ImagePipeline& pipeline, QObject* parent = nullptr);
    ~LibraryExportRun() override;

    // Refused (false) while a run is going or for an empty batch.
    bool start(const QList<PhotoItem>& batch, const ExportOptions& options);
    // Reaches the run at its next check; no effect once the library step began.
    void cancel();

    bool working() const { return working_; }
    bool savingToLibrary() const { return savingToLibrary_; }
    bool permissionDenied() const { return permissionDenied_; }
    int progress() const { return progress_; }
    int total() const { return total_; }
    // While rendering, the temporary files rendered so far; after a success,
    // the files the run put into the library, in batch order.
    const QStringList& files() const { return files_; }
    // Owner of the run's temporary files.
    const std::shared_ptr<ExportFileLifetime>& exportFiles() const { return exportFiles_; }
    // What the run was asked for, as it started.
    const ExportOptions& options() const { return options_; }
    const std::optional<QString>& error() const { return error_; }
    bool saved() const { return saved_; }
    const QList<ExportThumbnails::Thumbnail>& thumbnails() const { return thumbnails_; }
    const std::optional<PhotographyQuote>& quote() const { return quote_; }

    static QString cancelledText();
    // A photo could not be rendered: it is named (PhotoInMessage), with the
    // pipeline's `description`; 0-based `index` in the batch.
    static QString processingFailedText(const PhotoItem& photo, int index, const QString& description);
    static QString libraryFailedText(const QString& description);
    // The disk holding the library's `folder` is full: the photo that did
    // not fit is named, and that the batch was not saved.
    static QString noSpaceText(const PhotoItem& photo, int index, const QString& folder);
    static QString notAllowedText(const QString& folder);

signals:
    // Any of the fields above changed.
    void changed();
    // A run succeeded; counted once per run.
    void succeeded();

private:
    struct Handoff;

    void renderNext();
    void addToLibrary();
    // Nothing when the library step succeeded, else its message.
    std::optional<QString> libraryFailure(QFuture<QStringList> done) const;
    void finishSaved(const QList<ExportThumbnails::Thumbnail>& thumbnails);
    void fail(const QString& message);
    void stop();

    ImagePipeline& pipeline_;
    std::shared_ptr<Handoff> handoff_;
    std::shared_ptr<ExportFileLifetime> exportFiles_;
    CancelToken cancel_;
    QList<PhotoItem> batch_;
    ExportOptions options_;
    bool working_ = false;
    bool savingToLibrary_ = false;
    bool permissionDenied_ = false;
    int progress_ = 0;
    int total_ = 0;
    QStringList files_;
    std::optional<QString> error_;
    bool saved_ = false;
    QList<ExportThumbnails::Thumbnail> thumbnails_;
    std::optional<PhotographyQuote> quote_;
};
