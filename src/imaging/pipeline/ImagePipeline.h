#pragma once

#include "core/CancelToken.h"
#include "document/Ink.h"
#include "document/PhotoItem.h"
#include "imaging/base/PipelineError.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/encode/ExportOptions.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>
#include <optional>

// The one object through which the program reads, inspects and exports image
// files of the library folder. Queued operations run one at a time on the
// pipeline's own serial executor, never on the GUI thread; failures arrive as
// a PipelineError rethrown by QFuture::result(). Every operation also has a
// synchronous form (`...Now`) that runs on the calling thread, for tests and
// benchmarks. File names are plain names inside the library folder.
class ImagePipeline {
public:
    static ImagePipeline& shared();

    ImagePipeline();
    ~ImagePipeline();
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;

    // ---- queued on the serial executor ----
    QFuture<QImage> thumbnail(const QString& file, int maxPixel);
    QFuture<std::optional<QImage>> backgroundPreview(const PhotoItem& item, int maxPixel);
    QFuture<QList<Ink>> primaryColors(const QString& file);
    QFuture<PhotoItem> inspect(const ImportedFile& file);
    // The upright pixel size of a library photo, proven by decoding it.
    QFuture<QSize> photoSize(const QString& file);
    // `export` in the design: renders, encodes and writes one framed photo to a
    // temporary file and returns its path. `cancel` is checked at each checkpoint.
    // A photo size that is not a usable pixel size is read from the file.
    QFuture<QString> exportPhoto(const PhotoItem& item, const ExportOptions& options,
                                 CancelToken cancel = {});

    // Runs `work` on the serial executor (composite jobs such as a preview load).
    template <typename Work>
    auto run(Work&& work) -> QFuture<decltype(work())>;

    // ---- synchronous forms (throw PipelineError) ----
    QImage thumbnailNow(const QString& file, int maxPixel);
    std::optional<QImage> backgroundPreviewNow(const PhotoItem& item, int maxPixel);
    QList<Ink> primaryColorsNow(const QString& file);
    PhotoItem inspectNow(const ImportedFile& file);
    QSize photoSizeNow(const QString& file);
    QString exportPhotoNow(const PhotoItem& item, const ExportOptions& options,
                           const CancelToken& cancel = {});

    // Waits until every queued operation has finished.
    void waitForIdle();
    // The same, for at most `timeout`; false when work was still going.
    bool waitForIdle(std::chrono::milliseconds timeout);

    // The batch memory (decode, resample and render buffers, encoder output,
    // reduced copies) goes back by itself a moment after the last operation
    // ends; this gives it back at once.
    void releaseMemoryNow();
    qint64 retainedBytes() const;
    void setIdleReleaseDelayForTesting(std::chrono::milliseconds delay);
    // How many times an operation decoded a file (a reduced copy reused is none).
    int fileDecodesForTesting() const;

    // The points where an export looks at its cancel token, in order. Tests
    // observe them to cancel at each one.
    enum class ExportCheckpoint { entry, decoded, rendered, searchRound };
    void setExportCheckpointHookForTesting(std::function<void(ExportCheckpoint)> hook);

private:
    struct State;
    class Operation;
    State* state_;
    QThreadPool* pool_;
};

template <typename Work>
auto ImagePipeline::run(Work&& work) -> QFuture<decltype(work())>
{
    return QtConcurrent::run(pool_, std::forward<Work>(work));
}
