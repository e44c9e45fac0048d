#include "BenchCommand.h"

#include "signature/InkFinishRenderer.h"

#include <QElapsedTimer>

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

// The live glitter preview (half size, on the GUI thread while drawing) and
// the final glitter overlay, with the memory they add to the process.
int signatureCommand(const QStringList&)
{
    const InkDrawing drawing = signature();
    const long before = peakKilobytes();
    report("glitter preview, 2400x1800 at 0.5, 20 strokes", 15, [&] {
        return InkFinishRenderer::effectImage(drawing, HandwritingFinish::glitter, Qt::darkBlue, reference, 0.5);
    });
    report("final glitter render, 2400x1800, 20 strokes", 5, [&] {
        return InkFinishRenderer::rendered(drawing, HandwritingFinish::glitter, Qt::darkBlue, reference);
    });
    std::printf("peak memory added: %.1f MB\n", double(peakKilobytes() - before) / 1024);
    return 0;
}

const BenchCommandRegistration registration({"signature", "signature", signatureCommand});

} // namespace
