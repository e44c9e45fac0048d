// tavelo-bench command for the folder export: the whole run (render, write
// into the folder, thumbnails) against the pipeline's own export time.
#include "BenchBatch.h"
#include "BenchCommand.h"

#include "export/runs/FolderExportRun.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

double peakMB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Renders each photo with the pipeline alone, deleting each file at once.
QList<double> pipelineOnly(ImagePipeline& pipeline, const QList<PhotoItem>& items, const ExportOptions& options)
{
    QList<double> seconds;
    for (const PhotoItem& item : items) {
        QElapsedTimer timer;
        timer.start();
        QFile::remove(pipeline.exportPhotoNow(item, options));
        seconds << timer.nsecsElapsed() / 1e9;
        std::printf("  pipeline %2lld  %.3f s  RSS %.0f MB\n", static_cast<long long>(seconds.size()), seconds.last(),
                    residentMB());
    }
    return seconds;
}

// The folder export run as the panel starts it, timed photo by photo.
QList<double> folderRun(ImagePipeline& pipeline, const QList<PhotoItem>& items, const ExportOptions& options,
                        const QString& out, double& total)
{
    FolderExportRun run(pipeline);
    QList<double> seconds;
    QElapsedTimer whole;
    QElapsedTimer step;
    QObject::connect(&run, &FolderExportRun::progressChanged, [&] {
        if (run.progress() == 0)
            return;
        seconds << step.nsecsElapsed() / 1e9;
        step.restart();
        std::printf("  run      %2d  %.3f s  RSS %.0f MB\n", run.progress(), seconds.last(), residentMB());
    });
    QEventLoop loop;
    QObject::connect(&run, &FolderExportRun::workingChanged, &loop, [&] {
        if (!run.working())
            loop.quit();
    });
    whole.start();
    step.start();
    run.start(out, items, options);
    loop.exec();
    total = whole.nsecsElapsed() / 1e9;
    if (run.error())
        std::printf("  run ended early: %s\n", qPrintable(*run.error()));
    return seconds;
}

int folderExport(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("long-edge"), QStringLiteral("long edge"), QStringLiteral("N"),
                      QStringLiteral("4096")});
    parser.addOption({QStringLiteral("copies"), QStringLiteral("photos in the batch"), QStringLiteral("N"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("pipeline-only"), QStringLiteral("time the pipeline alone")});
    parser.addOption({QStringLiteral("png"), QStringLiteral("write PNG instead of JPEG")});
    parser.addPositionalArgument(QStringLiteral("photos"), QStringLiteral("source photos, used in turn"));
    parser.process(QStringList{QStringLiteral("folder-export")} + args);
    const QStringList photos = parser.positionalArguments();
    const int copies = parser.value(QStringLiteral("copies")).toInt();
    if (photos.isEmpty() || copies < 1 || (!parser.isSet(QStringLiteral("pipeline-only")) && !parser.isSet(QStringLiteral("out")))) {
        std::fprintf(stderr, "folder-export: --out DIR (or --pipeline-only) and at least one PHOTO required\n");
        return 2;
    }
    ExportOptions options;
    options.longEdge = parser.value(QStringLiteral("long-edge")).toInt();
    options.format = parser.isSet(QStringLiteral("png")) ? ExportFormat::png : ExportFormat::jpeg;

    const BenchBatch batch(photos, copies);
    const QList<PhotoItem>& items = batch.items();
    ImagePipeline& pipeline = ImagePipeline::shared();
    std::printf("%d photos, long edge %d, RSS before %.0f MB\n", copies, options.longEdge, residentMB());

    if (parser.isSet(QStringLiteral("pipeline-only"))) {
        const QList<double> seconds = pipelineOnly(pipeline, items, options);
        double sum = 0;
        for (double s : seconds)
            sum += s;
        std::printf("pipeline: total %.3f s, median %.3f s per photo, peak RSS %.0f MB\n", sum, median(seconds),
                    peakMB());
    } else {
        const QString out = parser.value(QStringLiteral("out"));
        QDir().mkpath(out);
        double total = 0;
        const QList<double> seconds = folderRun(pipeline, items, options, out, total);
        std::printf("folder run: total %.3f s, median %.3f s per photo, peak RSS %.0f MB\n", total, median(seconds),
                    peakMB());
    }
    return 0;
}

BenchCommandRegistration folderExportCommand(
    {"folder-export", "folder-export [--long-edge N] [--copies N] [--png] (--out DIR | --pipeline-only) PHOTO...",
     folderExport});

} // namespace
