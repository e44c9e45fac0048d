#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/PreviewSource.h"
#include "document/SessionWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Previews are measured with the pipeline; here a load never finishes.
class NoPreviews : public PreviewSource {
public:
    QFuture<PreviewImages> load(const PhotoItem&, const QImage&, const CancelToken&) override
    {
        return QFuture<PreviewImages>();
    }
    QFuture<QSize> photoSize(const QString&) override { return QFuture<QSize>(); }
};

EditorModelOptions benchOptions()
{
    EditorModelOptions options;
    options.previewSource = std::make_shared<NoPreviews>();
    return options;
}

// A library folder holding a 50-photo session whose photos each name a
// background and a logo, with all their files present.
class FiftyPhotoLibrary {
public:
    FiftyPhotoLibrary()
    {
        LibraryPaths::setRootForTesting(dir_.path());
        Session session;
        for (int i = 0; i < 50; ++i) {
            PhotoItem photo;
            photo.id = QUuid::createUuid();
            photo.file = touch(QStringLiteral(".jpg"));
            photo.name = QStringLiteral("DSC_%1").arg(i);
            photo.width = 6000;
            photo.height = 4000;
            photo.settings.background = Backdrop::image;
            photo.settings.backgroundFile = touch(QStringLiteral(".jpg"));
            photo.settings.layers[LayerIndex::watermark].imageFile = touch(QStringLiteral(".png"));
            session.photos.append(photo);
        }
        session.selected = session.photos.first().id;
        QFile file(dir_.filePath(QStringLiteral("session.json")));
        file.open(QIODevice::WriteOnly);
        file.write(*DocumentJson::encodeSession(session));
    }
    ~FiftyPhotoLibrary() { LibraryPaths::setRootForTesting(QString()); }

private:
    QString touch(const QString& extension)
    {
        const QString name = DocumentJson::uuidString(QUuid::createUuid()) + extension;
        QFile file(dir_.filePath(name));
        file.open(QIODevice::WriteOnly);
        return name;
    }

    QTemporaryDir dir_;
};

// Start-up: read, decode and repair the session, list clean-up candidates.
void editorModelLoadFiftyPhotos(benchmark::State& state)
{
    FiftyPhotoLibrary library;
    for (auto _ : state) {
        auto model = std::make_unique<EditorModel>(true, benchOptions());
        benchmark::DoNotOptimize(model->photos().size());
        state.PauseTiming();
        model.reset(); // writes the repaired session back
        state.ResumeTiming();
    }
}
BENCHMARK(editorModelLoadFiftyPhotos)->Unit(benchmark::kMillisecond);

// One step of a drag on the canvas: checkpoint, then update (which schedules
// a save) with 40 undo records in the history.
void editorModelEditStep(benchmark::State& state)
{
    FiftyPhotoLibrary library;
    EditorModel model(true, benchOptions());
    double scale = 0.5;
    for (auto _ : state) {
        model.checkpoint();
        FrameSettings settings = model.current()->settings;
        scale = scale > 0.9 ? 0.5 : scale + 0.001;
        settings.scale = scale;
        model.update(settings);
    }
}
BENCHMARK(editorModelEditStep)->Unit(benchmark::kMicrosecond);

// The write itself: encode the 50-photo session, write it atomically, clean up.
void editorModelSaveFiftyPhotos(benchmark::State& state)
{
    FiftyPhotoLibrary library;
    EditorModel model(true, benchOptions());
    for (auto _ : state) {
        model.scheduleSave(false);
        model.flushPendingSave();
    }
}
BENCHMARK(editorModelSaveFiftyPhotos)->Unit(benchmark::kMillisecond);

} // namespace
