// tavelo-bench collage: writes a collage of the given photos the way the
// studio's save does (one job on the image pipeline: decode each photo at its
// drawn size, draw, release, encode, write), and measures it against one
// 4096-px export of the first photo in the same run.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "collage/CollageOutput.h"
#include "collage/CollagePreset.h"
#include "collage/CollageSaver.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

using BenchArgs::option;

// Looks the id up among the presets offered for that photo count; an empty or unknown id gives
// nothing, which collage reports as a usage error.
std::optional<CollagePreset> presetFor(const QString& id, int count)
{
    for (const CollagePreset& preset : CollagePreset::all(count))
        if (preset.id == id)
            return preset;
    return std::nullopt;
}

// Runs one save job on the pipeline and waits for it, as the studio does
// (the GUI thread only waits for the result here).
std::optional<PhotoItem> saveOnPipeline(const CollageRenderer::Input& input)
{
    QObject context;
    bool finished = false;
    std::optional<PhotoItem> result;
    CollageSaver saver(&context, input, [&](const std::optional<PhotoItem>& item) {
        result = item;
        finished = true;
    });
    // Blocks until the pipeline has no work, then processes events until the callback has set
    // finished.
    ImagePipeline::shared().waitForIdle();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result;
}

int collage(const QStringList& args)
{
    // --compare is the only flag; every other "--" option takes a value, so neither is mistaken
    // for a photo.
    const QStringList photos = BenchArgs::positional(args, {QStringLiteral("--compare")});
    const QString out = option(args, QStringLiteral("--out"));
    const auto preset = presetFor(option(args, QStringLiteral("--preset")), int(photos.size()));
    // One frame for every cell, or a comma-separated list taken in turn.
    QList<CellFrame> frames;
    for (const QString& name : option(args, QStringLiteral("--frame"), QStringLiteral("none")).split(u',')) {
        // Any name that is not a CellFrame empties the list, so "white,bogus" ends empty and is
        // rejected, while "bogus,white" still yields [white].
        if (const auto frame = fromRawValue<CellFrame>(name))
            frames << *frame;
        else
            frames.clear();
    }
    // At least one save, so saved is set before it is copied to out.
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("1")).toInt());
    if (photos.size() < 2 || photos.size() > 9 || out.isEmpty() || !preset || frames.isEmpty()) {
        std::fprintf(stderr, "collage: --preset ID (one offered for the photo count), --out FILE and 2 to 9 PHOTOs "
                             "required; --frame none|white|inner|instant|film[,...]\n");
        return 2;
    }
    QTemporaryDir library;
    // Imports and saves land in a temporary library set as the library root, removed with library
    // when the command returns.
    LibraryPaths::setRootForTesting(library.path());
    ImagePipeline& pipeline = ImagePipeline::shared();

    CollageRenderer::Input input;
    QList<PhotoItem> items;
    try {
        for (const QString& photo : photos) {
            CollageCell cell;
            cell.photo = pipeline.inspectNow(ImportedFile::receive(photo));
            // Frames are taken in turn: with 5 photos and "white,film", the cells get white, film,
            // white, film, white.
            cell.frame = frames[input.cells.size() % frames.size()];
            input.cells << cell;
            items << *cell.photo;
        }
    } catch (const QException& error) {
        std::fprintf(stderr, "collage: cannot import: %s\n", error.what());
        return 1;
    }
    const double gap = option(args, QStringLiteral("--gap"), QStringLiteral("0")).toDouble();
    const double margin = option(args, QStringLiteral("--margin"), QStringLiteral("0")).toDouble();
    const double radius = option(args, QStringLiteral("--radius"), QStringLiteral("0")).toDouble();
    // Gap, margin and radius default to 0; CollageOutput turns them and the preset into the size
    // and layout values copied into input.
    const CollageOutput output = CollageOutput::make(preset->aspect, *preset, margin, gap, FilmEdge{});
    input.size = output.size;
    input.node = preset->node;
    input.inner = output.inner;
    input.gap = output.gap;
    input.radius = output.radius(preset->node, radius);
    input.film = output.film;

    QList<double> saves;
    std::optional<PhotoItem> saved;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        saved = saveOnPipeline(input);
        saves << timer.nsecsElapsed() / 1e9;
        if (!saved) {
            std::fprintf(stderr, "collage: the save failed\n");
            return 1;
        }
        // Every save but the last is deleted from the library so repeats do not pile up files; the
        // last one is copied to out.
        if (i + 1 < repeat)
            QFile::remove(library.filePath(saved->file));
    }
    // QFile::copy does not overwrite an existing file, so out is removed first.
    QFile::remove(out);
    if (!QFile::copy(library.filePath(saved->file), out)) {
        std::fprintf(stderr, "collage: cannot write %s\n", qPrintable(out));
        return 1;
    }
    // The time is the median over repeat saves; peak RSS covers the whole process so far.
    std::printf("collage %s of %lld photos: %dx%d, median %.3f s over %d, peak RSS %.0f MB\n",
                qPrintable(preset->id), static_cast<long long>(photos.size()), output.size.width(),
                output.size.height(), BenchArgs::median(saves), repeat, BenchArgs::statusMB("VmHWM:"));

    if (args.contains(QStringLiteral("--compare"))) {
        ExportOptions options;
        options.longEdge = 4096;
        QList<double> exports;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            // The exported file is removed at once; only the time is kept.
            QFile::remove(pipeline.exportPhotoNow(items.first(), options));
            exports << timer.nsecsElapsed() / 1e9;
        }
        const double exportSeconds = BenchArgs::median(exports);
        // A ratio above 1 means one collage save took longer than one export.
        std::printf("export 4096 px of the first photo: median %.3f s; collage / export = %.2f\n", exportSeconds,
                    BenchArgs::median(saves) / exportSeconds);
    }
    LibraryPaths::setRootForTesting(QString());
    return 0;
}

BenchCommandRegistration collageCommand(
    {"collage",
     "collage --preset ID --out FILE [--frame F[,F...]] [--gap X] [--margin X] [--radius X] [--repeat N] [--compare] "
     "PHOTO...",
     collage});

} // namespace

namespace {

// Brings photos into the real library and session as the app's import does,
// so a screen can be tried by hand on a prepared set.
int seedLibrary(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {});
    if (photos.isEmpty()) {
        std::fprintf(stderr, "seed-library: at least one PHOTO required\n");
        return 2;
    }
    // Unlike the other commands, the model is made with true and no testing root is set, so the
    // photos go to the library root printed below.
    EditorModel model(true, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
    QList<PhotoItem> items;
    for (const QString& photo : photos) {
        try {
            items << ImagePipeline::shared().inspectNow(ImportedFile::receive(photo));
        } catch (const QException& error) {
            std::fprintf(stderr, "seed-library: %s skipped: %s\n", qPrintable(photo), error.what());
        }
    }
    // Photos that failed to import were skipped above; the rest are imported in one call and the
    // session saved at once.
    model.importPhotos(items, std::nullopt);
    model.flushPendingSave();
    // The model's preview load must not outlive the application object.
    ImagePipeline::shared().waitForIdle();
    // Events are processed between the two waits so work queued when the first wait ends can start
    // and be waited for too.
    QCoreApplication::processEvents();
    ImagePipeline::shared().waitForIdle();
    std::printf("%lld photos in %s\n", static_cast<long long>(model.photos().size()),
                qPrintable(LibraryPaths::root()));
    return 0;
}

BenchCommandRegistration seedLibraryCommand({"seed-library", "seed-library PHOTO...", seedLibrary});

} // namespace
