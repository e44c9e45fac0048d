// tavelo-bench commands for what a person waits on around export: a photo
// brought in and shown (inspection, thumbnail, palette, preview, blurred
// background), and the memory a batch leaves behind once the app idles.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "document/BuiltInTemplate.h"
#include "document/LibraryPaths.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using BenchArgs::statusMB;

// Import and first showing, as the window does it: inspection, the
// filmstrip thumbnail, the palette, the 1400-px preview and the blurred
// background, one after another on the pipeline.
int importPreview(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {});
    if (photos.size() != 1) {
        std::fprintf(stderr, "import-preview: one PHOTO required\n");
        return 2;
    }
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    ImagePipeline& pipeline = ImagePipeline::shared();
    try {
        QElapsedTimer timer;
        timer.start();
        PhotoItem item = pipeline.inspectNow(ImportedFile::receive(photos[0]));
        const double inspected = timer.nsecsElapsed() / 1e6;
        pipeline.thumbnailNow(item.file, 240);
        const double thumbnail = timer.nsecsElapsed() / 1e6;
        pipeline.primaryColorsNow(item.file);
        const double palette = timer.nsecsElapsed() / 1e6;
        const QImage preview = pipeline.thumbnailNow(item.file, 1400);
        const double shown = timer.nsecsElapsed() / 1e6;
        item.settings.background = Backdrop::blur;
        pipeline.backgroundPreviewNow(item, 1200);
        const double blurred = timer.nsecsElapsed() / 1e6;
        std::printf("%dx%d: inspected %.0f ms, thumbnail %.0f ms, palette %.0f ms, preview %dx%d shown at %.0f ms, "
                    "blurred background at %.0f ms; peak RSS %.0f MB\n",
                    int(item.width), int(item.height), inspected, thumbnail, palette, preview.width(),
                    preview.height(), shown, blurred, statusMB("VmHWM:"));
    } catch (const QException& error) {
        std::printf("unreadable after %s\n", error.what());
    }
    LibraryPaths::setRootForTesting(QString());
    return 0;
}

// A batch export, then the resident memory while the pipeline idles.
int batchIdle(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {});
    if (photos.isEmpty()) {
        std::fprintf(stderr, "batch-idle: at least one PHOTO required\n");
        return 2;
    }
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    ImagePipeline& pipeline = ImagePipeline::shared();
    ExportOptions options;
    options.longEdge = 4096;
    const double before = statusMB("VmRSS:");
    for (const QString& photo : photos) {
        QFuture<QString> done = pipeline.run([&] {
            PhotoItem item = pipeline.inspectNow(ImportedFile::receive(photo));
            item.settings = BuiltInTemplate::fromId(QStringLiteral("plain"))->make(item.settings, {});
            return pipeline.exportPhotoNow(item, options);
        });
        QFile::remove(done.result());
    }
    std::printf("before %.0f MB, right after the batch %.0f MB (peak %.0f MB)\n", before, statusMB("VmRSS:"),
                statusMB("VmHWM:"));
    for (int second = 1; second <= 4; ++second) {
        QThread::sleep(1);
        std::printf("idle %d s: %.0f MB\n", second, statusMB("VmRSS:"));
    }
    LibraryPaths::setRootForTesting(QString());
    return 0;
}

BenchCommandRegistration importPreviewCommand(
    {"import-preview", "import-preview PHOTO   (inspect, thumbnail, palette, 1400-px preview, blur)", importPreview});
BenchCommandRegistration batchIdleCommand(
    {"batch-idle", "batch-idle PHOTO...   (4096-px exports, then resident memory while idle)", batchIdle});

} // namespace
