// The set preview with a full set: when the sheet first paints, when every
// tile on screen shows its framed photo, and the longest single scroll step
// (scroll, then paint at once) while scrolling through the whole grid.
//
//   tavelo-set-preview-bench PHOTO... [--count 50] [--runs 3]

#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "export/SetPreviewSheet.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "imaging/pipeline/ThumbnailCache.h"
#include "ui/controls/EditedThumbnail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Times of one run in milliseconds. The first two stay at -1 when their moment never came: no
// paint reached the filter, or the 60 s wait ran out.
struct Measure {
    double firstPaintMs = -1;
    double visibleShownMs = -1;
    double worstScrollMs = 0;
};

// Event filter that stamps the first paint event it sees with the clock's time. Both pointers must
// be set before it is installed. It returns false, so every event still reaches the sheet.
class PaintWatch : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    double* firstPaint = nullptr;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && *firstPaint < 0)
            *firstPaint = clock->nsecsElapsed() / 1e6;
        return false;
    }
};

// A tile overlapping the viewport counts as shown only if it has an edited thumbnail past the
// loading phase. Tiles outside the viewport are skipped, so the answer depends on the scroll
// position at the time.
bool visibleTilesShown(SetPreviewSheet& view, QScrollArea& scroll)
{
    const QRect shown = scroll.viewport()->rect();
    for (SetPreviewTile* tile : view.tiles()) {
        const QRect at(tile->mapTo(scroll.viewport(), QPoint()), tile->size());
        if (!at.intersects(shown))
            continue;
        const auto* thumbnail = tile->findChild<EditedThumbnail*>();
        if (!thumbnail || thumbnail->phase() == EditedThumbnail::Phase::loading)
            return false;
    }
    return true;
}

Measure run(EditorModel& model)
{
    // Emptied first, so every run decodes and frames its thumbnails afresh rather than reusing an
    // earlier run's.
    ThumbnailCache::shared().clear();
    Measure m;
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    watch.firstPaint = &m.firstPaintMs;
    clock.start();
    SetPreviewSheet view(model, nullptr);
    view.installEventFilter(&watch);
    view.show();
    auto* scroll = view.findChild<QScrollArea*>();
    // Events are handled in slices of at most 5 ms, with the visible tiles checked after each
    // slice, for at most 60 s.
    while (m.visibleShownMs < 0 && clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (visibleTilesShown(view, *scroll))
            m.visibleShownMs = clock.nsecsElapsed() / 1e6;
    }
    QScrollBar* bar = scroll->verticalScrollBar();
    // Steps 40 pixels at a time from the top to the maximum. Each step times the new value, a
    // forced repaint and the events that follow, and only the largest time is kept.
    for (int y = 0; y <= bar->maximum(); y += 40) {
        QElapsedTimer step;
        step.start();
        bar->setValue(y);
        view.repaint();
        QCoreApplication::processEvents();
        m.worstScrollMs = std::max(m.worstScrollMs, step.nsecsElapsed() / 1e6);
    }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before the application exists; a platform the caller set is
    // kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const qsizetype countAt = args.indexOf(QStringLiteral("--count"));
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    // A flag with nothing after it reads as 0, which ends in the usage message.
    const int count = countAt >= 0 ? args.value(countAt + 1).toInt() : 50;
    const int runs = runsAt >= 0 ? args.value(runsAt + 1).toInt() : 3;
    QStringList sources;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i == countAt || i == countAt + 1 || i == runsAt || i == runsAt + 1)
            continue;
        sources << args[i];
    }
    if (sources.isEmpty() || count < 1 || runs < 1) {
        std::fprintf(stderr, "usage: tavelo-set-preview-bench PHOTO... [--count 50] [--runs 3]\n");
        return 2;
    }
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    EditorModel model(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
    QList<PhotoItem> items;
    // The sources are cycled to reach count items. With 3 sources and count 50, item i uses source
    // i % 3. All items are then added in one append.
    for (int i = 0; i < count; ++i)
        items << ImagePipeline::shared().inspectNow(ImportedFile::receive(sources[i % sources.size()]));
    model.append(items);

    // Every run reuses the same model but builds its own sheet, so all runs start from a freshly
    // shown sheet.
    for (int r = 0; r < runs; ++r) {
        const Measure m = run(model);
        std::printf("run %d: first paint %.0f ms, visible tiles shown %.0f ms, worst scroll step %.1f ms\n", r + 1,
                    m.firstPaintMs, m.visibleShownMs, m.worstScrollMs);
    }
    LibraryPaths::setRootForTesting(QString());
    return 0;
}
