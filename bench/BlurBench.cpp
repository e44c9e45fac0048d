/*
 * Google Benchmark timings of GaussianBlur::blurred on two synthetic inputs: an opaque 500 x 333
 * picture with a dark rectangle at radius 22, and a mostly transparent 2400 x 180 premultiplied
 * mask with a black bar at radius 8.
 */
#include "imaging/render/GaussianBlur.h"

#include <QColor>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A blurred background: a 500-px decode at radius 22.
void blurBackground(benchmark::State& state)
{
    QImage image(500, 333, QImage::Format_RGB32);
    image.fill(QColor(180, 140, 90));
    {
        QPainter p(&image);
        p.fillRect(QRect(100, 60, 200, 120), Qt::darkBlue);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GaussianBlur::blurred(image, 22));
}
BENCHMARK(blurBackground)->Unit(benchmark::kMillisecond);

// A text shadow layer on a 4096-px export.
void blurTextShadow(benchmark::State& state)
{
    QImage mask(2400, 180, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.fillRect(QRect(40, 40, 2300, 100), Qt::black);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GaussianBlur::blurred(mask, 8));
}
BENCHMARK(blurTextShadow)->Unit(benchmark::kMillisecond);

} // namespace
