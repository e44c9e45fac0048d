/*
 * Times importing many copies of one photo through the workspace import path, and measures how
 * long the GUI event loop stalls meanwhile. importBench copies PHOTO COPIES times into a temporary
 * folder, then calls importOnce ROUNDS times. Each round points the library at a fresh temporary
 * directory, builds the model, state and imports objects, starts the import, and spins an event
 * loop until the model stops being busy. A 1-ms precise timer on the same thread records the
 * largest gap between its ticks. The rounds are then sorted by time to print the median and the
 * worst stall.
 */
#include "BenchCommand.h"

#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/ImagePipeline.h"
#include "ui/WorkspaceState.h"
#include "workspace/WorkspaceImports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// Result of one round: wall time until the model went idle, the longest tick gap in milliseconds,
// and how many photos the model holds afterwards.
struct Round {
    double seconds = 0;
    double longestStallMs = 0;
    qsizetype photos = 0;
};

// One import of `files` as the file dialog hands them over, with a 1-ms
// timer on the GUI thread: the longest gap between its ticks is the
// longest time the event loop could not answer the user.
Round importOnce(const QList<QUrl>& files)
{
    QTemporaryDir library;
    // Every round starts from an empty library; the root is reset only after the model and imports
    // are destroyed at the end of the inner block.
    LibraryPaths::setRootForTesting(library.path());
    Round round;
    {
        EditorModel model(false);
        WorkspaceState state;
        WorkspaceImports imports(model, state);

        QElapsedTimer clock;
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            // Gaps are measured in nanoseconds and stored in milliseconds: ticks at 3 ms and then
            // 45 ms record a 42 ms stall.
            round.longestStallMs = std::max(round.longestStallMs, (now - lastTick) / 1e6);
            lastTick = now;
        });
        QEventLoop loop;
        QObject::connect(&model, &EditorModel::busyChanged, &loop, [&] {
            if (!model.busy())
                loop.quit();
        });
        clock.start();
        ticker.start();
        imports.importMacFiles(files, QStringLiteral("photos"));
        loop.exec();
        round.seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        round.photos = model.photos().size();
        ImagePipeline::shared().waitForIdle(); // the first photo's preview load
    }
    LibraryPaths::setRootForTesting(QString());
    return round;
}

int importBench(const QStringList& args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "import: PHOTO required\n");
        return 2;
    }
    const QString photo = args.at(0);
    // A non-numeric COPIES or ROUNDS becomes 0 through toInt.
    const int copies = args.size() > 1 ? args.at(1).toInt() : 50;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 3;
    QTemporaryDir sources;
    QList<QUrl> files;
    for (int i = 0; i < copies; ++i) {
        // Names are zero-padded to two digits, so the default 50 copies are photo-00.jpg to
        // photo-49.jpg.
        const QString copy = QDir(sources.path()).filePath(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFile::copy(photo, copy)) {
            std::fprintf(stderr, "import: cannot copy %s\n", qPrintable(photo));
            return 1;
        }
        files << QUrl::fromLocalFile(copy);
    }
    QList<Round> results;
    for (int r = 0; r < rounds; ++r) {
        const Round round = importOnce(files);
        // std::max(1, copies) keeps the per-photo figure from dividing by zero when COPIES is 0.
        std::printf("round %d  %lld photos  %.3f s  (%.1f ms per photo)  longest event-loop stall %.1f ms\n", r + 1,
                    static_cast<long long>(round.photos), round.seconds, round.seconds * 1000 / std::max(1, copies),
                    round.longestStallMs);
        results << round;
    }
    std::sort(results.begin(), results.end(), [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
    // With the default three rounds, index 1 holds the middle time after sorting.
    const Round& median = results.at(results.size() / 2);
    double worstStall = 0;
    for (const Round& round : results)
        worstStall = std::max(worstStall, round.longestStallMs);
    std::printf("median %.3f s for %d copies; longest stall over all rounds %.1f ms\n", median.seconds, copies,
                worstStall);
    return 0;
}

BenchCommandRegistration importCommand({"import", "import PHOTO [COPIES=50] [ROUNDS=3]", importBench});

} // namespace
