// tavelo-bench command for "Save to Pictures": the whole run as the export
// sheet starts it, into a folder standing in for ~/Pictures/Tavelo.
#include "BenchBatch.h"
#include "BenchCommand.h"

#include "export/runs/LibraryExportRun.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/PhotoLibrary.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

namespace {

// Runs one LibraryExportRun over a batch built from the given photos, and prints whether it saved
// and how long it took; the exit code is 0 only when the run reports saved.
int picturesExport(const QStringList& args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("long-edge"), QStringLiteral("long edge"), QStringLiteral("N"),
                      QStringLiteral("4096")});
    parser.addOption({QStringLiteral("copies"), QStringLiteral("photos in the batch"), QStringLiteral("N"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("png"), QStringLiteral("write PNG instead of JPEG")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("the Pictures folder to save into"), QStringLiteral("DIR")});
    parser.addPositionalArgument(QStringLiteral("photos"), QStringLiteral("source photos, used in turn"));
    // QCommandLineParser treats the first entry as the program name, so the command name is put in
    // front of the arguments.
    parser.process(QStringList{QStringLiteral("pictures-export")} + args);
    const QStringList photos = parser.positionalArguments();
    const int copies = parser.value(QStringLiteral("copies")).toInt();
    // Copies defaults to 20, so only an explicit non-positive or non-numeric --copies fails here.
    if (photos.isEmpty() || copies < 1 || !parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "pictures-export: --out DIR and at least one PHOTO required\n");
        return 2;
    }
    ExportOptions options;
    options.longEdge = parser.value(QStringLiteral("long-edge")).toInt();
    options.format = parser.isSet(QStringLiteral("png")) ? ExportFormat::png : ExportFormat::jpeg;

    const BenchBatch batch(photos, copies);
    // Saves go into --out in place of the Pictures folder; the override is cleared before
    // returning.
    PhotoLibrary::setFolderForTesting(parser.value(QStringLiteral("out")));
    LibraryExportRun run(ImagePipeline::shared());
    QEventLoop loop;
    QObject::connect(&run, &LibraryExportRun::changed, &loop, [&] {
        if (!run.working())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    run.start(batch.items(), options);
    // The loop is entered only while the run is still working, so a run that is already over when
    // start returns does not leave exec waiting for a changed signal.
    if (run.working())
        loop.exec();
    // On failure this prints the run's error text, or an empty string when it has none.
    std::printf("pictures run: %s in %.3f s\n", run.saved() ? "saved" : qPrintable(run.error().value_or(QString())),
                timer.nsecsElapsed() / 1e9);
    PhotoLibrary::setFolderForTesting(QString());
    return run.saved() ? 0 : 1;
}

BenchCommandRegistration picturesExportCommand(
    {"pictures-export", "pictures-export [--long-edge N] [--copies N] [--png] --out DIR PHOTO...", picturesExport});

} // namespace
