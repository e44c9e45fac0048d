// Opening the editor window on a saved session, as the application starts:
// the session is read and repaired, the window is shown on the offscreen
// platform and drawn once, then the program quits. Time the whole process
// from outside; the program prints its own figure too.
//
//   tavelo-session-open-bench PHOTO [LAYERS=5000] [PHOTOS=1]
//
// The session holds PHOTOS copies of PHOTO, each listing LAYERS text layers
// (the seven the frame defines, then repeats with their own texts).

#include "BenchSession.h"
#include "WindowBenchSetup.h"

#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/Session.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool writeSession(const QString& folder, const QString& photo, int layers, int photos)
{
    Session session;
    for (int i = 0; i < photos; ++i) {
        std::optional<PhotoItem> item = copiedIntoLibrary(folder, photo, i);
        if (!item)
            return false;
        for (int k = FrameSettings::defaultLayers().size(); k < layers; ++k) {
            TextLayer layer = FrameSettings::defaultLayers()[k % FrameSettings::defaultLayers().size()];
            layer.text = QStringLiteral("layer %1").arg(k);
            layer.visible = true;
            item->settings.layers.append(layer);
        }
        session.photos.append(*item);
    }
    session.selected = session.photos.value(0).id;
    QFile file(QDir(folder).filePath(QStringLiteral("session.json")));
    const std::optional<QByteArray> bytes = DocumentJson::encodeSession(session);
    return bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size();
}

} // namespace

int main(int argc, char** argv)
{
    const WindowBenchSetup setup;
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tavelo-session-open-bench PHOTO [LAYERS=5000] [PHOTOS=1]\n");
        return 2;
    }
    WindowBenchSetup::windowSized();
    const int layers = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int photos = args.size() > 2 ? args.at(2).toInt() : 1;
    QTemporaryDir library;
    LibraryPaths::setRootForTesting(library.path());
    if (!writeSession(library.path(), args.at(0), layers, photos)) {
        std::fprintf(stderr, "cannot write the session\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    {
        EditorView view(std::make_unique<EditorModel>(true, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()}));
        view.resize(1440, 920);
        view.show();
        view.grab(); // drawn once, every panel laid out
        std::printf("%d photos of %d layers: window drawn in %.3f s, %lld layers held\n", photos, layers,
                    clock.nsecsElapsed() / 1e9,
                    static_cast<long long>(view.model().photos().value(0).settings.layers.size()));
        ImagePipeline::shared().waitForIdle();
    }
    LibraryPaths::setRootForTesting(QString());
    return 0;
}
