#include "document/BuiltInTemplate.h"
#include "panels/templates/TemplateTileCache.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A 1400-px preview with gradients and detail, as a decoded photo gives.
QImage preview()
{
    QImage image(1400, 933, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(230, 170, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 37) % 1400, (i * 53) % 933, 9, 5, QColor((i * 7) % 255, (i * 13) % 255, (i * 29) % 255));
    return image;
}

PhotoItem photo()
{
    PhotoItem item;
    item.width = 6000;
    item.height = 4000;
    item.settings.layers[LayerIndex::brand].text = QStringLiteral("Kestrel");
    item.settings.layers[LayerIndex::exif].text = QStringLiteral("35mm f/2.8 1/250s ISO 200");
    return item;
}

// One grid's worth of tiles (fourteen templates, 80 x 100 at 2x), drawn on
// the calling thread: what the tile workers do after a change of the photo.
void templateGridDraw(benchmark::State& state)
{
    const PhotoItem item = photo();
    const QImage image = preview();
    for (auto _ : state) {
        const auto source = TemplateTileCache::shared().source(image);
        for (const BuiltInTemplate& t : BuiltInTemplate::allCases()) {
            const FrameSettings settings = t.make(item.settings, {});
            const double ratio = settings.ratio(item.size());
            const QSizeF size(std::min(ratio * 100, 80.0), std::min(80 / ratio, 100.0));
            benchmark::DoNotOptimize(TemplateTileCache::renderNow({item, settings, source, size, 2, AppLanguage::en}));
        }
    }
}
BENCHMARK(templateGridDraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What the GUI thread does for the grid on an edit that changes the tiles:
// fourteen templates made and keyed.
void templateGridKeys(benchmark::State& state)
{
    const PhotoItem item = photo();
    const auto source = TemplateTileCache::shared().source(preview());
    for (auto _ : state)
        for (const BuiltInTemplate& t : BuiltInTemplate::allCases())
            benchmark::DoNotOptimize(TemplateTileCache::key(
                {item, t.make(item.settings, {}), source, QSizeF(80, 100), 2, AppLanguage::en}));
}
BENCHMARK(templateGridKeys)->Unit(benchmark::kMicrosecond);

} // namespace
