// How the filmstrip fills with the live thumbnails of a full set: the time
// until every thumbnail shows its photo, the longest stretch the GUI thread
// was busy meanwhile, and when the selected photo's preview arrived.
//
//   tavelo-filmstrip-bench PHOTO... [--count 50] [--runs 3]
//
// The photos are copied into a temporary library (cycled up to --count, each
// copy its own file, so nothing is shared between thumbnails) and appended to
// an in-memory editor model; the strip is shown on the offscreen platform.

#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "imaging/pipeline/ThumbnailCache.h"
#include "ui/WorkspaceState.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/controls/ThumbnailButton.h"
#include "workspace/editor/Filmstrip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

struct Run {
    double allShownMs = 0;
    double previewMs = 0;
    double longestStallMs = 0;
    double appendMs = 0; // the append itself: 50 cells built on the GUI thread
    double restyleMs = 0; // film style given to the whole set: until the strip has redrawn
};

QList<PhotoItem> prepareLibrary(const QStringList& sources, int count, const QString& folder)
{
    QList<PhotoItem> items;
    for (int i = 0; i < count; ++i) {
        const QString source = sources[i % sources.size()];
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
        QFile::copy(source, folder + QLatin1Char('/') + name);
        const QSize size = ImageDecoder::uprightSize(source).value_or(QSize(6000, 4000));
        PhotoItem item;
        item.id = QUuid::createUuid();
        item.file = name;
        item.name = QFileInfo(source).completeBaseName() + QString::number(i + 1);
        item.width = size.width();
        item.height = size.height();
        items << item;
    }
    return items;
}

Run measure(const QList<PhotoItem>& items)
{
    ThumbnailCache::shared().clear();
    EditorModel model(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
    WorkspaceState state;
    QWidget window;
    window.resize(1100, Filmstrip::rowHeight);
    auto* strip = new Filmstrip(model, state, &window);
    strip->resize(window.size());
    window.show();
    QCoreApplication::processEvents();

    // A 1 ms ticker: the longest gap between its ticks is the longest the
    // GUI thread could not answer.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    Run run;
    clock.start();
    ticker.start();
    model.append(items);
    lastTick = clock.nsecsElapsed();
    run.appendMs = lastTick / 1e6;
    const auto allShown = [&] {
        for (const PhotoItem& item : items) {
            const ThumbnailButton* cell = strip->cell(item.id);
            if (!cell || cell->thumbnail()->phase() != EditedThumbnail::Phase::shown)
                return false;
        }
        return true;
    };
    while (run.allShownMs == 0 || run.previewMs == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double now = clock.nsecsElapsed() / 1e6;
        if (run.previewMs == 0 && !model.preview().isNull())
            run.previewMs = now;
        if (run.allShownMs == 0 && allShown())
            run.allShownMs = now;
        if (now > 120'000)
            break;
    }
    ticker.stop();
    run.longestStallMs = longest / 1e6;

    // Apply-to-all of a film frame: every shown cell draws its frame again.
    FrameSettings film = model.current()->settings;
    film.style = FrameStyle::film;
    model.update(film);
    QElapsedTimer restyle;
    restyle.start();
    model.applyToAll();
    strip->repaint();
    run.restyleMs = restyle.nsecsElapsed() / 1e6;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int count = 50;
    int runs = 3;
    QStringList photos;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else
            photos << args[i];
    }
    if (photos.isEmpty() || count < 1 || runs < 1) {
        std::fprintf(stderr, "usage: tavelo-filmstrip-bench PHOTO... [--count 50] [--runs 3]\n");
        return 2;
    }
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    const QList<PhotoItem> items = prepareLibrary(photos, count, library.path());

    std::vector<double> shown, preview, stall, restyle;
    for (int r = 0; r < runs; ++r) {
        const Run run = measure(items);
        std::printf("run %d: append %.1f ms, all %lld thumbnails shown %.0f ms, selected preview %.0f ms, "
                    "longest GUI stall after the append %.1f ms, film to all and redraw %.1f ms\n",
                    r + 1, run.appendMs, static_cast<long long>(items.size()), run.allShownMs, run.previewMs,
                    run.longestStallMs, run.restyleMs);
        shown.push_back(run.allShownMs);
        preview.push_back(run.previewMs);
        stall.push_back(run.longestStallMs);
        restyle.push_back(run.restyleMs);
    }
    std::printf("median: all shown %.0f ms, selected preview %.0f ms, longest GUI stall %.1f ms, film to all %.1f ms\n",
                median(shown), median(preview), median(stall), median(restyle));
    LibraryPaths::setRootForTesting(QString());
    return 0;
}
