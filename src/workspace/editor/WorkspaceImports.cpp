/*
 * Brings photos and dropped or picked files into the editor as one task at a time, with each
 * source copied and inspected on the image pipeline. A task is started by importPhotos or
 * importFiles, and next() sends its items to the pipeline one by one. Each result comes back to
 * handle(), which either collects the photo or applies it at once as a background or logo, and
 * then asks for the next item. finish() hands the collected photos to the model together and sets
 * the messages. The generation counter lets a result arriving for a discarded task be recognised
 * and dropped.
 */
#include "workspace/editor/WorkspaceImports.h"

#include "core/TextLines.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "ui/WorkspaceState.h"
#include "workspace/editor/ImportMessages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// Cap on the size of the set; a photos-mode file import takes only as many sources as there are
// free places left under it.
constexpr int maxPhotos = 50;


// Only the file-name part is used, so the copy removed is always the one resolved inside the
// library folder; a name that does not resolve removes nothing.
void removeLibraryFile(const QString& name)
{
    if (const auto path = LibraryPaths::resolve(QFileInfo(name).fileName()))
        QFile::remove(*path);
}

} // namespace

// One import in flight; `given` is the count offered before trimming, so finish() can tell whether
// the limit cut sources off.
struct WorkspaceImports::Task {
    quint64 generation = 0;
    bool picker = false;
    ImportMode mode = ImportMode::photos;
    QStringList sources;
    qsizetype given = 0;
    FrameSettings style;
    std::function<void(const QList<QUuid>&)> then;
    CancelToken cancel;
    int index = 0;
    QList<PhotoItem> added;
    int failed = 0;
};

WorkspaceImports::WorkspaceImports(EditorModel& model, WorkspaceState& state, QObject* parent)
    : QObject(parent)
    , model_(model)
    , state_(state)
{
    // Queued: an import that just ended finishes its own work first.
    connect(&model_, &EditorModel::busyChanged, this, &WorkspaceImports::openWaitingFiles, Qt::QueuedConnection);
    connect(&state_, &WorkspaceState::filePickerChanged, this, &WorkspaceImports::openWaitingFiles,
            Qt::QueuedConnection);
}

WorkspaceImports::~WorkspaceImports()
{
    // Items not yet started see the cancelled token and come back empty.
    if (task_)
        task_->cancel.cancel();
    delete task_;
}

void WorkspaceImports::importPhotos(const QStringList& files, const std::optional<FrameSettings>& style,
                                    std::function<void(const QList<QUuid>&)> then)
{
    // An empty pick leaves the busy flag and any running task untouched.
    if (files.isEmpty())
        return;
    // The newer pick wins.
    if (task_)
        discard(task_);
    model_.setBusy(true);
    auto* task = new Task;
    task->picker = true;
    // At most pickerLimit paths are kept; the rest of the pick is ignored without a limit message,
    // because finish() shows that message only for file imports.
    task->sources = files.mid(0, pickerLimit);
    task->given = task->sources.size();
    task->style = model_.styleForImport(style, !state_.editing());
    task->then = std::move(then);
    start(task);
}

void WorkspaceImports::importFiles(const QList<QUrl>& urls, ImportMode mode)
{
    // A file import never joins or replaces a running import.
    if (urls.isEmpty() || model_.busy())
        return;
    model_.setBusy(true);
    if (task_)
        discard(task_);

    std::optional<FrameSettings> explicitStyle;
    // The preferred preset applies only when the "use my style" flag is on, and the flag is
    // cleared afterwards in every case, so it affects one import at most.
    if (const std::optional<SavedPreset> preferred = model_.preferredPreset(); preferred && state_.useMyStyle()) {
        model_.markPresetUsed(preferred->id);
        explicitStyle = preferred->settings;
    }
    state_.setUseMyStyle(false);

    auto* task = new Task;
    task->mode = mode;
    task->style = model_.styleForImport(explicitStyle, model_.photos().isEmpty());
    // For example, with 47 photos in the set and 5 dropped files, free is 3, so three sources are
    // kept, `given` stays 5, and finish() shows the limit message. Background and logo imports
    // take just the first URL.
    const qsizetype free = std::max<qsizetype>(0, maxPhotos - model_.photos().size());
    task->given = urls.size();
    for (const QUrl& url : urls.mid(0, task->mode == ImportMode::photos ? free : 1))
        task->sources << (url.isLocalFile() ? url.toLocalFile() : QString());
    start(task);
}

void WorkspaceImports::openFiles(const QList<QUrl>& urls)
{
    waitingFiles_ += urls;
    openWaitingFiles();
}

void WorkspaceImports::openWaitingFiles()
{
    if (waitingFiles_.isEmpty() || model_.busy() || state_.filePicker())
        return;
    // The list is emptied before importing, so a later call cannot bring in the same files again.
    importFiles(std::exchange(waitingFiles_, {}), ImportMode::photos);
}

void WorkspaceImports::cancel()
{
    if (task_)
        discard(task_);
    // Busy is cleared here because a discarded task never reaches finish().
    model_.setBusy(false);
}

void WorkspaceImports::start(Task* task)
{
    // Each started task gets a fresh number, and discard() bumps it again, so no result from an
    // earlier task can match the running one.
    task->generation = ++generation_;
    task_ = task;
    next();
}

void WorkspaceImports::discard(Task* task)
{
    task->cancel.cancel();
    // Photos collected but not yet handed to the model only exist as library copies, so those
    // copies go with the task.
    for (const PhotoItem& photo : task->added)
        removeLibraryFile(photo.file);
    if (task_ == task)
        task_ = nullptr;
    delete task;
    // Whatever the discarded task still receives is dropped.
    ++generation_;
}

WorkspaceImports::Received WorkspaceImports::receive(const QString& source, const CancelToken& cancel)
{
    // Runs off the GUI thread; a cancelled token or an empty source yields a result with no photo
    // and no copy.
    if (cancel.isCancelled() || source.isEmpty())
        return {};
    QString copy;
    try {
        // Only a regular file is read, a symbolic link as the file it names; a
        // folder, a pipe or a device is an unreadable item, never a wait.
        copy = ImportedFile::receive(source).path;
        Received received{ImagePipeline::shared().inspectNow(ImportedFile{copy}), copy};
        // A file name may hold any byte but a slash: the photo's name is one line.
        received.photo->name = TextLines::oneLine(QFileInfo(source).completeBaseName());
        return received;
    } catch (...) {
        // When inspecting a copy fails, the copy is removed here so an unreadable item leaves
        // nothing in the library.
        if (!copy.isEmpty())
            QFile::remove(copy);
        return {};
    }
}

void WorkspaceImports::next()
{
    Task& task = *task_;
    if (task.index >= task.sources.size()) {
        finish();
        return;
    }
    // Progress counts from one: with index 0 of 3 sources it reports item 1 of 3.
    model_.setImportProgress(ImportMessages::progress(task.index + 1, static_cast<int>(task.sources.size())));
    const quint64 generation = task.generation;
    ImagePipeline::shared()
        .run([source = task.sources.at(task.index), cancel = task.cancel] { return receive(source, cancel); })
        .then(this, [this, generation](const Received& received) {
            // The continuation runs on this object's thread; a result whose generation no longer
            // matches finds its task deleted, so only its stray copy is removed.
            if (!task_ || task_->generation != generation) {
                // Cancelled or replaced while this item was read.
                if (!received.copy.isEmpty())
                    QFile::remove(received.copy);
                return;
            }
            handle(received);
        });
}

void WorkspaceImports::handle(const Received& received)
{
    Task& task = *task_;
    // In photos mode an item is only collected; a background or logo is applied to the current
    // photo straight away.
    if (!received.photo)
        ++task.failed;
    else if (task.mode == ImportMode::photos)
        task.added << *received.photo;
    else
        applyImage(*received.photo, task.mode == ImportMode::logo);

    const quint64 generation = task.generation;
    emit itemHandled(task.index);
    // A handler of itemHandled may cancel or replace the task, which deletes it, so task_ is
    // checked again instead of using `task`.
    if (!task_ || task_->generation != generation)
        return;
    ++task_->index;
    next();
}

void WorkspaceImports::applyImage(const PhotoItem& image, bool logo)
{
    // The checkpoint comes before the change, so one undo restores the settings as they were
    // before the image was applied.
    model_.checkpoint();
    const std::optional<PhotoItem> current = model_.current();
    FrameSettings settings = current ? current->settings : FrameSettings{};
    if (logo) {
        settings.normalize();
        TextLayer& layer = settings.layers[LayerIndex::watermark];
        layer.imageFile = image.file;
        // A zero height falls back to an aspect of 1.0 instead of dividing by zero.
        layer.imageAspect = image.height > 0 ? image.width / image.height : 1.0;
        layer.visible = true;
    } else {
        settings.backgroundFile = image.file;
        settings.background = Backdrop::image;
    }
    model_.update(settings);
    model_.loadPreview();
}

void WorkspaceImports::finish()
{
    Task* task = task_;
    // task_ is cleared first, so the model calls and the `then` callback below see no running
    // import and may start a new one.
    task_ = nullptr;
    const bool photos = task->mode == ImportMode::photos;
    // A picker task hands its list over even when every item failed; a file import does so only
    // when it has photos.
    if (task->picker || !task->added.isEmpty())
        model_.importPhotos(task->added, task->style, false);
    QList<QUuid> imported;
    for (const PhotoItem& photo : std::as_const(task->added)) {
        // The model may have refused photos because the set filled up meanwhile; only the ids it
        // kept are reported, and the copies of the others are removed.
        const bool kept = std::any_of(model_.photos().cbegin(), model_.photos().cend(),
                                      [&](const PhotoItem& p) { return p.id == photo.id; });
        if (kept)
            imported << photo.id;
        else
            removeLibraryFile(photo.file); // the set filled up meanwhile
    }
    if (!task->added.isEmpty()) {
        state_.setEditing(true);
        state_.setTool(std::nullopt);
    }
    const int others = static_cast<int>(imported.size());
    if (!task->picker && photos && task->sources.size() < task->given)
        model_.setMessage(ImportMessages::limit(static_cast<int>(task->sources.size())));
    // The unreadable message is set after the limit message; for a background or logo import, no
    // other items are counted alongside the failures.
    if (task->failed > 0)
        model_.setMessage(task->picker ? ImportMessages::photosUnreadable(task->failed, others)
                                       : ImportMessages::filesUnreadable(task->failed, photos ? others : 0));
    // Busy is cleared before `then` runs, so the callback finds the model idle.
    model_.setBusy(false);
    if (task->then)
        task->then(imported);
    delete task;
}
