// Importing a set of photos into the editor window as the file dialog hands
// them over: the time until the import is done, and the longest time the
// GUI thread could not answer meanwhile (a 1-ms timer's longest gap), while
// the workbench (canvas, filmstrip, template cards) reacts to the new set.
//
//   tavelo-import-bench PHOTO [COPIES=50] [ROUNDS=3]
//
// The photo is copied COPIES times into a temporary folder first, each copy
// its own file. The window is shown on the offscreen platform.

#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "WindowBenchSetup.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int settleMs = 2000; // what the window does after the import: previews, thumbnails, tiles

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The longest gap between the ticks of a 1-ms timer on the GUI thread, as
// wall time and as the GUI thread's own CPU time: on a loaded machine the
// first also counts time the thread waited for a core, the second only the
// work it did.
class StallMeter : public QObject {
public:
    struct Stall {
        double wallMs = 0;
        double cpuMs = 0;
    };

    StallMeter()
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        connect(&ticker_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double cpu = threadCpuMs();
            longest_.wallMs = std::max(longest_.wallMs, (now - last_) / 1e6);
            longest_.cpuMs = std::max(longest_.cpuMs, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        clock_.start();
        lastCpu_ = threadCpuMs();
        ticker_.start();
    }
    Stall takeLongest()
    {
        const Stall longest = longest_;
        longest_ = {};
        return longest;
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double lastCpu_ = 0;
    Stall longest_;
};

struct Round {
    double seconds = 0;
    StallMeter::Stall importStall;
    StallMeter::Stall afterStall;
    qsizetype photos = 0;
};

Round importOnce(const QList<QUrl>& files)
{
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    Round round;
    {
        EditorView view(std::make_unique<EditorModel>(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()}));
        view.resize(1440, 920);
        view.show();
        QCoreApplication::processEvents();

        QEventLoop loop;
        QObject::connect(&view.model(), &EditorModel::busyChanged, &loop, [&] {
            if (!view.model().busy())
                loop.quit();
        });
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        view.importFiles(files, ImportMode::photos);
        loop.exec();
        round.seconds = clock.nsecsElapsed() / 1e9;
        round.importStall = meter.takeLongest();
        round.photos = view.model().photos().size();
        QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
        loop.exec();
        round.afterStall = meter.takeLongest();
        ImagePipeline::shared().waitForIdle();
    }
    LibraryPaths::setRootForTesting(QString());
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    const WindowBenchSetup setup;
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tavelo-import-bench PHOTO [COPIES=50] [ROUNDS=3]\n");
        return 2;
    }
    WindowBenchSetup::windowSized();
    const int copies = args.size() > 1 ? args.at(1).toInt() : 50;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 3;
    QTemporaryDir sources;
    QList<QUrl> files;
    for (int i = 0; i < copies; ++i) {
        const QString copy = QDir(sources.path()).filePath(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFile::copy(args.at(0), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(args.at(0)));
            return 1;
        }
        files << QUrl::fromLocalFile(copy);
    }
    QList<Round> results;
    for (int r = 0; r < rounds; ++r) {
        const Round round = importOnce(files);
        std::printf("round %d  %lld photos  %.3f s (%.1f ms per photo)  longest stall (wall / GUI-thread CPU): "
                    "%.1f / %.1f ms importing, %.1f / %.1f ms in the %d ms after\n",
                    r + 1, static_cast<long long>(round.photos), round.seconds, round.seconds * 1000 / std::max(1, copies),
                    round.importStall.wallMs, round.importStall.cpuMs, round.afterStall.wallMs, round.afterStall.cpuMs,
                    settleMs);
        results << round;
    }
    std::sort(results.begin(), results.end(), [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
    std::printf("median %.3f s for %d copies\n", results.at(results.size() / 2).seconds, copies);
    return 0;
}
