// The editing canvas: `canvas-shot` writes pictures of the canvas in the
// middle of a photo drag (guides showing) for a real photo, and the micro
// benchmark times one canvas repaint per drag step at a 1400-px preview.
#include "BenchCommand.h"

#include "canvas/CanvasView.h"
#include "document/BuiltInTemplate.h"
#include "document/EditorModel.h"
#include "document/PreviewSource.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The canvas widget size for both the micro benchmark and canvas-shot; the repaint target is made
// the same size.
const QSize stage(1100, 850);

// Previews that are there at once: the benchmark times drawing, not loading.
class ReadyPreviews : public PreviewSource {
public:
    explicit ReadyPreviews(PreviewImages images)
        : images_(std::move(images))
    {
    }
    // Hands back the same images at once whatever the photo or cancel token, so no decode is part
    // of what is timed.
    QFuture<PreviewImages> load(const PhotoItem&, const QImage&, const CancelToken&) override
    {
        return QtFuture::makeReadyFuture(images_);
    }
    QFuture<QSize> photoSize(const QString&) override { return QFuture<QSize>(); }

private:
    PreviewImages images_;
};

// A 1400 x 934 picture with detail everywhere, like a reduced photo.
QImage syntheticPreview()
{
    QImage image(1400, 934, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1400, 934);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(220, 170, 90));
    painter.fillRect(image.rect(), sky);
    // Rectangles at 400 places stepping by 397 and 211 pixels, wrapped to the picture, each with
    // its own hue; e.g. i = 4 lands at (188, 844) with hue 148.
    for (int i = 0; i < 400; ++i)
        painter.fillRect(QRect((i * 397) % 1400, (i * 211) % 934, 30, 18), QColor::fromHsv((i * 37) % 360, 120, 200));
    return image;
}

// Builds the template's settings from the item's own, then fills each named text layer the
// template left empty, so every style has brand, model, exposure and title text to draw.
FrameSettings styleSettings(BuiltInTemplate t, const PhotoItem& item)
{
    FrameSettings settings = t.make(item.settings, {Ink{0.2, 0.3, 0.4}});
    const auto set = [&](int index, const char* text) {
        if (settings.layers[index].text.isEmpty())
            settings.layers[index].text = QString::fromUtf8(text);
    };
    set(LayerIndex::brand, "ORION");
    set(LayerIndex::model, "Orion X2 Mark II");
    set(LayerIndex::exif, "35mm  f/2.8  1/250s  ISO 200");
    set(LayerIndex::title, "Morning mist over the ridge");
    return settings;
}

// Pumps the event loop in short slices until done holds or ms milliseconds pass, and returns
// done's final answer, so a success that arrives just at the deadline still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

void mouse(QWidget& widget, QEvent::Type type, QPointF at)
{
    // A move carries no button but keeps the left button held; press and release name the left
    // button, and only a release leaves none held, as in a left-button drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The first handle's centre, taken as the photo's, moved from canvas to widget coordinates by the
// canvas rectangle's corner.
QPointF photoCentre(const CanvasView& view)
{
    return view.canvasRect().topLeft() + view.handles().at(0).centre;
}

// styles and styleNames are parallel: the first benchmark argument and canvas-shot's loop index
// both pick from them.
const BuiltInTemplate styles[] = {BuiltInTemplate::gear, BuiltInTemplate::film, BuiltInTemplate::cinema};
const char* styleNames[] = {"simple", "film", "cinema"};

void canvasRepaintWhileDragging(benchmark::State& state)
{
    const QImage preview = syntheticPreview();
    PreviewImages images;
    images.photo = preview;
    images.background = preview.scaled(200, 133);
    auto model = std::make_unique<EditorModel>(false, EditorModelOptions{.previewSource = std::make_shared<ReadyPreviews>(images)});
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.file = QStringLiteral("bench.jpg");
    item.width = 6000;
    item.height = 4000;
    item.settings = styleSettings(styles[state.range(0)], item);
    item.settings.scale = 0.8; // room to move in every style
    model->append({item});
    // Waits until the ready preview has reached the model, so the first timed repaint already
    // draws it.
    waitUntil([&] { return !model->preview().isNull(); });

    CanvasView view(*model, {});
    view.resize(stage);
    QImage target(stage, QImage::Format_ARGB32_Premultiplied);
    // The photo, or with a second argument of 1 the first text layer.
    const QList<CanvasLayout::Handle> handles = view.handles();
    // Falls back to the photo when the style offers no second handle.
    const int handle = state.range(1) == 1 && handles.size() > 1 ? 1 : 0;
    const QPointF start = view.canvasRect().topLeft() + handles.at(handle).centre;
    // The press happens once before timing; each iteration only moves and repaints.
    mouse(view, QEvent::MouseButtonPress, start);
    int step = 0;
    for (auto _ : state) {
        // Back and forth across the photo's room, one pixel row at a time.
        const double dy = (step++ % 80) - 40;
        mouse(view, QEvent::MouseMove, start + QPointF(dy / 2, dy));
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    mouse(view, QEvent::MouseButtonRelease, start);
    state.SetLabel(QStringLiteral("%1, dragging the %2")
                       .arg(QLatin1String(styleNames[state.range(0)]), handle == 0 ? "photo" : "text")
                       .toStdString());
}
// Six runs: each of the three styles, dragging the photo (0) or the text (1).
BENCHMARK(canvasRepaintWhileDragging)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Shows the canvas with `photo` in each style, drags the photo down and
// writes the window mid-drag, guides showing.
int canvasShotCommand(const QStringList& args)
{
    if (args.size() < 2)
        return 2;
    const QString outDir = args.at(1);
    const ImportedFile imported = ImportedFile::receive(args.at(0));
    // The photo is inspected once; each style works on a copy with a fresh id.
    const PhotoItem inspected = ImagePipeline::shared().inspectNow(imported);
    for (int i = 0; i < 3; ++i) {
        EditorModel model(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
        PhotoItem item = inspected;
        item.id = QUuid::createUuid();
        item.settings = styleSettings(styles[i], item);
        model.append({item});
        // The real pipeline decodes here, so a photo with no preview after 20 s ends the command
        // with 1.
        if (!waitUntil([&] { return !model.preview().isNull(); })) {
            std::fprintf(stderr, "no preview for %s\n", qPrintable(args.at(0)));
            return 1;
        }
        CanvasView view(model, {});
        view.resize(stage);
        view.show();
        waitUntil([&] { return view.isVisible(); }, 500);
        const QPointF start = photoCentre(view);
        mouse(view, QEvent::MouseButtonPress, start);
        // Eleven moves of 6 px, ending 60 px below the press.
        for (int dy = 0; dy <= 60; dy += 6)
            mouse(view, QEvent::MouseMove, start + QPointF(0, dy));
        // Half a second for the canvas to settle, with events processed throughout, since
        // waitUntil keeps pumping until the timer expires.
        QDeadlineTimer settle(500);
        waitUntil([&] { return settle.hasExpired(); }, 600);
        const QString path = outDir + QStringLiteral("/canvas-%1.png").arg(QLatin1String(styleNames[i]));
        if (!view.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
        // Released only after the grab, so the picture shows the drag with its guides.
        mouse(view, QEvent::MouseButtonRelease, start);
    }
    return 0;
}

const BenchCommandRegistration canvasShotRegistration{
    {"canvas-shot", "canvas-shot PHOTO OUT_DIR          the canvas mid-drag in simple, film and cinema frames",
     canvasShotCommand}};

} // namespace
