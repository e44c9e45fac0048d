#include "BenchArgs.h"
#include "BenchCommand.h"

#include "signature/InkFinishRenderer.h"
#include "signature/ReferenceCanvasView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QTabletEvent>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QSizeF reference(2400, 1800);

// Twenty handwriting-like strokes across the lower third of the frame.
InkDrawing signature()
{
    InkDrawing drawing;
    for (int s = 0; s < 20; ++s) {
        InkStroke stroke;
        stroke.pen = InkPen::fountain;
        stroke.width = 8;
        const double x0 = 300 + s * 85;
        for (int i = 0; i <= 80; ++i) {
            const double t = i / 80.0;
            stroke.points.append({QPointF(x0 + t * 120, 1300 + 90 * std::sin(t * 9 + s)), 0.5 + 0.5 * t});
        }
        drawing.strokes.append(stroke);
    }
    return drawing;
}

void signaturePreview(benchmark::State& state, HandwritingFinish finish)
{
    const InkDrawing drawing = signature();
    for (auto _ : state)
        benchmark::DoNotOptimize(InkFinishRenderer::effectImage(drawing, finish, Qt::darkBlue, reference, 0.5));
}
BENCHMARK_CAPTURE(signaturePreview, rainbow, HandwritingFinish::rainbow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(signaturePreview, glitter, HandwritingFinish::glitter)->Unit(benchmark::kMillisecond);

void signatureFinal(benchmark::State& state, HandwritingFinish finish)
{
    const InkDrawing drawing = signature();
    for (auto _ : state)
        benchmark::DoNotOptimize(InkFinishRenderer::rendered(drawing, finish, Qt::darkBlue, reference));
}
BENCHMARK_CAPTURE(signatureFinal, color, HandwritingFinish::color)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(signatureFinal, glitter, HandwritingFinish::glitter)->Unit(benchmark::kMillisecond);

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Median of `runs` timed calls of `render`, in milliseconds; -1 when a
// render gives no image.
template <typename Render>
void report(const char* what, int runs, Render render)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QImage image = render();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (image.isNull()) {
            std::printf("%s: no image\n", what);
            return;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f)\n", what, times[times.size() / 2], times.front(),
                times.back());
}

// A hand writing words of small loops, five words to a line, as one stroke:
// point `i` in reference units and its pen pressure. Every word is drawn
// alike, so the last points before 300, 1000 and 2000 draw the same shape
// and only the length of the stroke behind them differs.
constexpr int wordPoints = 100;

QPointF handwriting(int i)
{
    const int word = i / wordPoints, along = i % wordPoints;
    const double angle = along * 2 * M_PI / 11;
    return {60 + (word % 5) * 110 + along * 0.75 + 14 * std::cos(angle), 80 + (word / 5) * 70 + 14 * std::sin(angle)};
}

double pressure(int i)
{
    return 0.75 + 0.2 * std::sin((i % wordPoints) * 0.37);
}

// A pen on a tablet, so the width is the same in every run (a mouse's
// follows its timing).
void tablet(QWidget* widget, QEvent::Type type, QPointF at, int i)
{
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, widget->mapToGlobal(at), pressure(i), 0,
                       0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, held);
    QApplication::sendEvent(widget, &event);
}

// Paints what the window has pending, as the event loop would next.
void repaintPending(QWidget* window)
{
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// The cost in ms of one added point of a live stroke (its move event and
// the repaint of what it changed on the signing surface), as the median of
// the last points before the stroke reaches each of `lengths`.
QList<double> liveStrokeCosts(InkPen pen, double width, double zoom, const QList<int>& lengths)
{
    constexpr int timed = 25;
    QImage white(2400, 1800, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    ReferenceCanvasView view(white, 0.5);
    view.resize(1200, 900);
    view.show();
    QCoreApplication::processEvents();
    InkCanvas* canvas = view.canvas();
    canvas->setTool({false, pen, Qt::black, width});
    CanvasScroll scroll = canvas->scroll();
    scroll.zoom = zoom;
    scroll.offset = QPointF(0, 0);
    canvas->setScroll(scroll);
    repaintPending(&view);
    auto at = [&](int i) { return ReferenceCanvasGeometry::toView(handwriting(i), canvas->scroll()); };

    tablet(canvas, QEvent::TabletPress, at(0), 0);
    int next = 1;
    auto addPoint = [&] {
        tablet(canvas, QEvent::TabletMove, at(next), next);
        ++next;
    };
    QList<double> costs;
    for (int length : lengths) {
        while (next < length - timed)
            addPoint();
        repaintPending(&view);
        QList<double> times;
        while (next < length) {
            QElapsedTimer clock;
            clock.start();
            addPoint();
            repaintPending(&view);
            times.append(double(clock.nsecsElapsed()) / 1e6);
        }
        costs.append(BenchArgs::median(times));
    }
    tablet(canvas, QEvent::TabletRelease, at(next - 1), next - 1);
    return costs;
}

// The default width, and a bold one whose wide outline costs the most.
void reportLiveStroke(const QString& penName, InkPen pen)
{
    const QList<int> lengths = {300, 1000, 2000};
    for (double width : {6.0, 12.0}) {
        for (double zoom : {1.0, 2.0}) {
            const QList<double> costs = liveStrokeCosts(pen, width, zoom, lengths);
            std::printf("live %s stroke of words of small loops, width %g, zoom %g, "
                        "ms per added point (move + repaint):",
                        qPrintable(penName), width, zoom);
            for (qsizetype i = 0; i < lengths.size(); ++i)
                std::printf(" %d points %.2f%s", lengths[i], costs[i], i + 1 < lengths.size() ? "," : "\n");
        }
    }
}

// The live glitter preview (half size, on the GUI thread while drawing) and
// the final glitter overlay, with the memory they add to the process; then a
// growing live fountain stroke. With --live PEN, only that pen's live stroke.
int signatureCommand(const QStringList& args)
{
    const QStringList pens = {"fountain", "monoline", "pencil", "marker"};
    const QString livePen = BenchArgs::option(args, QStringLiteral("--live"));
    if (!livePen.isEmpty()) {
        if (!pens.contains(livePen)) {
            std::fprintf(stderr, "unknown pen %s (%s)\n", qPrintable(livePen), qPrintable(pens.join(", ")));
            return 2;
        }
        reportLiveStroke(livePen, InkPen(pens.indexOf(livePen)));
        return 0;
    }
    const InkDrawing drawing = signature();
    const long before = peakKilobytes();
    report("glitter preview, 2400x1800 at 0.5, 20 strokes", 15, [&] {
        return InkFinishRenderer::effectImage(drawing, HandwritingFinish::glitter, Qt::darkBlue, reference, 0.5);
    });
    report("final glitter render, 2400x1800, 20 strokes", 5, [&] {
        return InkFinishRenderer::rendered(drawing, HandwritingFinish::glitter, Qt::darkBlue, reference);
    });
    std::printf("peak memory added: %.1f MB\n", double(peakKilobytes() - before) / 1024);
    reportLiveStroke(QStringLiteral("fountain"), InkPen::fountain);
    return 0;
}

const BenchCommandRegistration registration(
    {"signature",
     "signature [--live fountain|monoline|pencil|marker]   glitter finish renders, and one added point of a growing "
     "live stroke (fountain, or that pen alone)",
     signatureCommand});

} // namespace
