#pragma once

#include "core/CancelToken.h"
#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "ui/WorkspaceState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class EditorModel;

// The editor's one import task: photos picked in the photo picker, and files
// chosen in the file dialog or dropped on the window (as photos, as the
// current photo's background or as its logo). Each item is copied into the
// library folder and inspected on the image pipeline, one at a time, never
// on the GUI thread; the model's busy flag and progress line follow the
// task, and new photos join the set together at the end.
//
// Every task carries a generation number: once a task is cancelled or
// replaced, nothing it still receives touches busy, the progress or the set,
// and the library copies it made for photos not handed over are removed.
class WorkspaceImports : public QObject {
    Q_OBJECT
public:
    static constexpr int pickerLimit = 50;

    WorkspaceImports(EditorModel& model, WorkspaceState& state, QObject* parent = nullptr);
    ~WorkspaceImports() override;

    // Picked photos (file paths). Cancels and replaces a running import.
    // `then` receives the ids of the photos imported, in order, unless the
    // import is cancelled.
    void importPhotos(const QStringList& files, const std::optional<FrameSettings>& style,
                      std::function<void(const QList<QUuid>&)> then = {});
    // Chosen or dropped files. Does nothing while an import runs.
    void importFiles(const QList<QUrl>& urls, ImportMode mode);
    // Files handed to the program (its command line, or a later start's),
    // brought in as dropped photos. While an import runs or the file dialog
    // is open they wait, and go in once both are over: never refused, and
    // never given the dialog's choices.
    void openFiles(const QList<QUrl>& urls);
    // The import status's Cancel.
    void cancel();

    bool isRunning() const { return task_ != nullptr; }
    quint64 generation() const { return generation_; }

signals:
    // Item `index` of the running task has been handled (tests cancel here).
    void itemHandled(int index);

private:
    struct Task;
    // What one item gives back from the pipeline.
    struct Received {
        std::optional<PhotoItem> photo;
        QString copy; // library path of the copy, when one was made
    };
    static Received receive(const QString& source, const CancelToken& cancel);

    void start(Task* task);
    void next();
    void handle(const Received& received);
    void applyImage(const PhotoItem& image, bool logo);
    void finish();
    void discard(Task* task);
    void openWaitingFiles();

    EditorModel& model_;
    WorkspaceState& state_;
    Task* task_ = nullptr;
    quint64 generation_ = 0;
    QList<QUrl> waitingFiles_;
};
