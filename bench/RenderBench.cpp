// Frames photos with the compositor: `render` and `render-all` write PNGs to
// look at, and the micro benchmarks time one canvas-sized draw.
#include "BenchCommand.h"

#include "document/BuiltInTemplate.h"
#include "imaging/render/CompositionRenderer.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

// Caption texts as an import fills them, one of them Chinese.
FrameSettings withSampleTexts(FrameSettings settings)
{
    // The lambda writes into the by-value parameter, so the caller's settings stay untouched and
    // the filled copy is what gets returned.
    const auto set = [&](int index, const char* text) { settings.layers[index].text = QString::fromUtf8(text); };
    set(LayerIndex::brand, "ORION");
    set(LayerIndex::model, "Orion X2 Mark II");
    set(LayerIndex::exif, "35mm  f/2.8  1/250s  ISO 200");
    set(LayerIndex::title, "山间晨雾 · 第一缕光");
    set(LayerIndex::caption, "Morning mist over the ridge");
    set(LayerIndex::date, "2024.05.18");
    return settings;
}

FrameSettings templateSettings(BuiltInTemplate t)
{
    // Every template starts from default settings carrying the same sample captions, so renders of
    // different templates differ only by template.
    return t.make(withSampleTexts(FrameSettings{}), {});
}

QImage render(const QImage& photo, const FrameSettings& settings, double longEdge)
{
    PhotoItem item;
    item.width = photo.width();
    item.height = photo.height();
    // The canvas size comes from the settings, the photo's pixel size and the requested long edge;
    // toSize rounds it to whole pixels for the image.
    const QSizeF canvas = settings.canvas(item.size(), longEdge);
    QImage out(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Areas the renderer leaves undrawn come out transparent in the PNG.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    CompositionRenderer::draw(painter, item, settings, canvas, photo);
    return out;
}

std::optional<QString> option(const QStringList& args, const QString& name)
{
    // Only the first occurrence counts, and a flag needs a following argument: {"--photo",
    // "a.jpg"} gives "a.jpg", while {"--photo"} alone gives nullopt.
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    return args.at(at + 1);
}

std::optional<QImage> readPhoto(const QString& path)
{
    // Qt's limit is in megabytes; raising it above the default lets large camera files decode
    // instead of failing.
    QImageReader::setAllocationLimit(1024);
    QImageReader reader(path);
    // Applies the file's orientation tag, so the photo reaches the renderer upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(reader.errorString()));
        return std::nullopt;
    }
    // Every photo reaches the renderer in one opaque 32-bit format, whatever the file's own format
    // was.
    return image.convertToFormat(QImage::Format_RGB32);
}

bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

int renderCommand(const QStringList& args)
{
    const auto photoPath = option(args, QStringLiteral("--photo"));
    const auto templateId = option(args, QStringLiteral("--template"));
    const auto outPath = option(args, QStringLiteral("--out"));
    const double longEdge = option(args, QStringLiteral("--long-edge")).value_or(QStringLiteral("2000")).toDouble();
    // Exit codes are 2 for bad usage, 1 for a failed read or write, and 0 on success. The negated
    // test also rejects NaN, and a non-numeric `--long-edge abc` becomes 0 and returns 2.
    if (!photoPath || !templateId || !outPath || !(longEdge >= 1))
        return 2;
    const auto chosen = BuiltInTemplate::fromId(*templateId);
    if (!chosen) {
        std::fprintf(stderr, "unknown template %s\n", qPrintable(*templateId));
        return 2;
    }
    const auto photo = readPhoto(*photoPath);
    if (!photo)
        return 1;
    return save(render(*photo, templateSettings(*chosen), longEdge), *outPath) ? 0 : 1;
}

// One frame per style: simple and instant as their templates give them,
// film in each format (35 mm also on a portrait photo and on light film),
// cinema.
QList<std::pair<QString, FrameSettings>> styleFrames()
{
    QList<std::pair<QString, FrameSettings>> frames;
    FrameSettings simple = templateSettings(BuiltInTemplate::gear);
    // The gear template with a border and the date layer turned on serves as the simple style.
    simple.border = 0.01;
    simple.layers[LayerIndex::date].visible = true;
    frames.append({QStringLiteral("style-simple"), simple});
    frames.append({QStringLiteral("style-instant"), templateSettings(BuiltInTemplate::instant)});
    for (FilmFormat format : {FilmFormat::mm35, FilmFormat::medium645, FilmFormat::medium66, FilmFormat::medium67,
                              FilmFormat::medium69}) {
        FrameSettings film = templateSettings(BuiltInTemplate::film);
        FilmOptions options;
        options.format = format;
        options.number = 7;
        film.film = options;
        // Each format gets its own file name, built from its raw value.
        frames.append({QStringLiteral("style-film-") + rawValue(format), film});
    }
    FrameSettings light = templateSettings(BuiltInTemplate::film);
    FilmOptions lightOptions;
    lightOptions.light = true;
    lightOptions.stock = QStringLiteral("Ilford HP5 Plus 400");
    lightOptions.bottomLabel = QStringLiteral("胶片 24");
    light.film = lightOptions;
    frames.append({QStringLiteral("style-film-mm35-light"), light});
    frames.append({QStringLiteral("style-cinema"), templateSettings(BuiltInTemplate::cinema)});
    return frames;
}

int renderAllCommand(const QStringList& args)
{
    const auto photoPath = option(args, QStringLiteral("--photo"));
    const auto outDir = option(args, QStringLiteral("--out"));
    const double longEdge = option(args, QStringLiteral("--long-edge")).value_or(QStringLiteral("1600")).toDouble();
    if (!photoPath || !outDir || !(longEdge >= 1))
        return 2;
    const auto photo = readPhoto(*photoPath);
    if (!photo)
        return 1;
    // Landscape and square photos turn 90 degrees, so 6000 x 4000 becomes 4000 x 6000; a photo
    // that is already portrait keeps a 0 degree turn and stays as it is.
    const QImage portrait = photo->transformed(QTransform().rotate(photo->width() >= photo->height() ? 90 : 0));
    // A failed mkpath is not checked here; it shows up as failed saves below.
    QDir().mkpath(*outDir);
    const QDir dir(*outDir);
    bool ok = true;
    // `&=` keeps going after a failed write, so every file is still attempted and the result is 1
    // if any one failed.
    for (BuiltInTemplate t : BuiltInTemplate::allCases())
        ok &= save(render(*photo, templateSettings(t), longEdge), dir.filePath(QStringLiteral("template-") + t.id() + ".png"));
    for (const auto& [name, settings] : styleFrames())
        ok &= save(render(*photo, settings, longEdge), dir.filePath(name + ".png"));
    // Entry 2 is the first film loop entry, mm35, after simple and instant; reordering styleFrames
    // changes which frame the portrait render uses.
    const FrameSettings portraitFilm = styleFrames().at(2).second;
    ok &= save(render(portrait, portraitFilm, longEdge), dir.filePath(QStringLiteral("style-film-mm35-portrait.png")));
    return ok ? 0 : 1;
}

// These objects register their commands during static initialization, before main looks them up.
const BenchCommandRegistration renderRegistration{
    {"render", "render --photo FILE --template ID --long-edge N --out FILE.png", renderCommand}};
const BenchCommandRegistration renderAllRegistration{
    {"render-all", "render-all --photo FILE --out DIR [--long-edge N]", renderAllCommand}};

// A 1400 x 933 preview with detail everywhere, as the canvas gets one.
const QImage& benchPhoto()
{
    // Built once on the first call and shared by all benchmarks, so making the pattern is never
    // part of a timing. Each channel is masked into 0..255.
    static const QImage photo = [] {
        QImage image(1400, 933, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // RGB32 rows hold one 32-bit QRgb per pixel, so the scan line can be written as QRgb
            // values.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
        }
        return image;
    }();
    return photo;
}

// One canvas frame at preview size: the draw the canvas repeats while dragging.
void drawAt1400(benchmark::State& state, const FrameSettings& settings)
{
    const QImage& photo = benchPhoto();
    PhotoItem item;
    item.width = photo.width();
    item.height = photo.height();
    // The long edge of 1400 matches the preview width. The target is allocated outside the loop,
    // so only painting is timed.
    const QSizeF canvas = settings.canvas(item.size(), 1400);
    QImage target(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new painter on each iteration, so its begin and end count in every timing, as they
        // would in a real repaint.
        QPainter painter(&target);
        CompositionRenderer::draw(painter, item, settings, canvas, photo);
    }
}

void drawSimpleWithTexts(benchmark::State& state)
{
    FrameSettings settings = templateSettings(BuiltInTemplate::gear);
    // Turning on the date and title puts more text layout, the Chinese title included, into each
    // draw.
    settings.layers[LayerIndex::date].visible = true;
    settings.layers[LayerIndex::title].visible = true;
    drawAt1400(state, settings);
}
// Reports wall time in milliseconds while also recording CPU time summed over all the process's
// threads.
BENCHMARK(drawSimpleWithTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void drawFilm(benchmark::State& state)
{
    drawAt1400(state, templateSettings(BuiltInTemplate::film));
}
BENCHMARK(drawFilm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void drawCinema(benchmark::State& state)
{
    drawAt1400(state, templateSettings(BuiltInTemplate::cinema));
}
BENCHMARK(drawCinema)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
