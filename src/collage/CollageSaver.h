#pragma once

#include "collage/CollageRenderer.h"
#include "core/CancelToken.h"
#include "document/PhotoItem.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Saves a collage as a new photo of the set: decodes each cell's photo at the
// size it is drawn (at most 2,400 pixels), draws it and releases it before the
// next, encodes a JPEG of quality 0.92 and writes it atomically into the
// library folder as "collage-<UUID>.jpg". The whole save is one job on the
// image pipeline's serial executor.
class CollageSaver {
public:
    static constexpr int maxDecodePixel = 2400;
    static constexpr double jpegQuality = 0.92;

    // The points a save passes, in order; the cancel token is read at each.
    // `decode` comes before each photo, `written` once the file is in place.
    enum class Stage { decode, rendered, encoded, written };
    using StageHook = std::function<void(Stage)>;

    // `done` gets the new photo, or nothing when the save failed (the file
    // could not be written). It runs on the thread of `context` and never
    // after `context` is destroyed or the save is cancelled.
    using Done = std::function<void(std::optional<PhotoItem>)>;
    CollageSaver(QObject* context, CollageRenderer::Input input, Done done, StageHook hook = {});
    // Cancels a save still running.
    ~CollageSaver();
    CollageSaver(const CollageSaver&) = delete;
    CollageSaver& operator=(const CollageSaver&) = delete;

    // Stops the save wherever it is: no file is left behind (one already
    // written is removed) and `done` is not called. Safe from any thread.
    void cancel();

    // ---- synchronous forms, run on the calling thread ----
    // The rendered collage; a cell whose photo cannot be decoded is drawn
    // without it. Throws PipelineCancelled when cancelled.
    static QImage renderNow(const CollageRenderer::Input& input, const CancelToken& cancel = {},
                            const StageHook& hook = {});
    // Renders, encodes and writes; the written file's name in the library
    // folder. Throws PipelineError, FileSystemError or PipelineCancelled.
    static QString saveNow(const CollageRenderer::Input& input, const CancelToken& cancel = {},
                           const StageHook& hook = {});
    // The photo a written collage becomes, named in the current language.
    static PhotoItem newPhoto(const QString& file, QSize size);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
