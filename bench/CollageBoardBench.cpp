// tavelo-bench collage-board: the studio's screen with real photos: how long
// until every cell shows its preview after opening, and what one repaint of
// the board costs while a divider is dragged.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "collage/studio/CollageBoard.h"
#include "collage/studio/CollageStudio.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int collageBoard(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {});
    // At least 10 steps whatever --steps says; 200 by default.
    const int steps = std::max(10, BenchArgs::option(args, QStringLiteral("--steps"), QStringLiteral("200")).toInt());
    if (photos.size() < 2 || photos.size() > 9) {
        std::fprintf(stderr, "collage-board: 2 to 9 PHOTOs required\n");
        return 2;
    }
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    QList<QUuid> seed;
    {
        EditorModel model(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
        QList<PhotoItem> items;
        for (const QString& photo : photos)
            items << ImagePipeline::shared().inspectNow(ImportedFile::receive(photo));
        model.append(items);
        for (const PhotoItem& item : items)
            seed << item.id;

        QWidget window;
        window.resize(1100, 760);
        CollageStudio studio(model, seed, {}, &window);
        // The pipeline is idle and pending events handled before the timer starts, so the opening
        // time leaves out the import's own work.
        ImagePipeline::shared().waitForIdle();
        QApplication::processEvents();

        // Opening: every cell's preview decoded (900 px) and stored.
        QElapsedTimer opening;
        opening.start();
        studio.show();
        // Counts as open once the studio holds one thumb per seeded photo; WaitForMoreEvents
        // blocks up to 5 ms at a time instead of spinning.
        while (studio.state().thumbs().size() < seed.size())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double openSeconds = opening.nsecsElapsed() / 1e9;

        // Dragging the first divider across and back, one repaint per step.
        CollageBoard& board = *studio.board();
        // value(0) gives a default divider when the layout has none.
        const CollageDivider divider = board.dividers().value(0);
        QImage target(board.size(), QImage::Format_ARGB32_Premultiplied);
        QList<double> paints;
        for (int i = 0; i < steps; ++i) {
            // t swings between 0.2 and 0.8 of the divider's parent: i = 0 gives 0.2, i = 31 gives
            // about 0.80, and it then falls back.
            const double t = 0.2 + 0.6 * std::abs(std::sin(i * 0.05));
            studio.state().dragDivider(divider, divider.parent.topLeft()
                                                    + QPointF(divider.parent.width() * t, divider.parent.height() * t));
            // Only the render is timed; the drag's state change just before it is not.
            QElapsedTimer timer;
            timer.start();
            QPainter painter(&target);
            board.render(&painter);
            painter.end();
            paints << timer.nsecsElapsed() / 1e6;
        }
        studio.state().endDividerDrag();
        std::printf("%lld photos: all previews shown %.3f s after opening; board repaint while dragging %dx%d: "
                    "median %.2f ms over %d (slowest %.2f ms); peak RSS %.0f MB\n",
                    static_cast<long long>(seed.size()), openSeconds, board.width(), board.height(),
                    BenchArgs::median(paints), steps, *std::max_element(paints.begin(), paints.end()),
                    BenchArgs::statusMB("VmHWM:"));
    }
    // Waits for pipeline work still running after the studio is gone before the library root is
    // cleared.
    ImagePipeline::shared().waitForIdle();
    LibraryPaths::setRootForTesting(QString());
    return 0;
}

BenchCommandRegistration collageBoardCommand({"collage-board", "collage-board [--steps N] PHOTO...", collageBoard});

} // namespace
