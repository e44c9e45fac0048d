#pragma once

#include "ui/WorkspaceState.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class EditorModel;
class QDialog;
class ImportStatus;
class StyleSavedNotice;
class WorkspaceImports;
class Workbench;
class WorkspaceToolbar;

// The window's root: owns the window's one EditorModel and its
// WorkspaceState, lays out the toolbar over the workbench, reacts to
// selection, undo, tool and application-state changes, and turns the
// state's presentation flags into window-modal dialogs.
class EditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int styleSavedNoticeMs = 1600;

    // Reads the stored session.
    explicit EditorView(QWidget* parent = nullptr);
    // Works on `model` (tests bring their own).
    explicit EditorView(std::unique_ptr<EditorModel> model, QWidget* parent = nullptr);
    ~EditorView() override;

    EditorModel& model() { return *model_; }
    WorkspaceState& state() { return state_; }

    // Minimum size, hidden title and the one-time enlargement of every main
    // window; runs each time the view appears.
    void configureWindow();

    // Re-derives the whitespace and quick-position controls from the current
    // photo's settings (the default settings without one).
    void syncPlacementControls();
    // The tool-change handler: re-derives the placement controls; remembers
    // undo and redo when a tool opens and forgets them when it closes.
    void toolChanged(const std::optional<EditorTool>& from, const std::optional<EditorTool>& to);

    // Brings chosen or dropped files in as photos, a background or a logo;
    // does nothing while an import runs.
    void importFiles(const QList<QUrl>& urls, ImportMode mode);
    // Brings picked photos (image files) in, cancelling a running import;
    // `then` gets the ids imported, unless the import is cancelled. The
    // collage studio's importer.
    void importPhotos(const QStringList& files, const std::optional<FrameSettings>& style,
                      std::function<void(const QList<QUuid>&)> then = {});
    // Files handed to the program: imported as dropped photos, once no
    // import runs and the file dialog is closed.
    void openFiles(const QList<QUrl>& urls);
    WorkspaceImports& imports() { return *imports_; }
    Workbench& workbench() { return *workbench_; }

    // Gives the current photo's style to every photo of the set (one undo
    // step) and confirms it; nothing with fewer than two photos.
    void applyToSet();

    // The style-name alert's Save: saves under the typed name (or the
    // default name) and confirms with the notice; always empties the field.
    void saveStyle();

    // Leaving the active state (another window, minimising, the session
    // locking) saves the whole session at once.
    void applicationStateChanged(Qt::ApplicationState phase);

    // The style-saved notice's hold; tests read and shorten it.
    QTimer& styleSavedTimer() { return styleSavedTimer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    void watchChanges();
    void watchPresentations();
    void scheduleSync();
    // Closes every open sheet, alert and dialog of the window (quitting).
    void closeSheets();
    // Opens the dialog `make` builds while `wanted` holds and closes it when it
    // no longer does; `closed` runs however the dialog ends.
    void present(QPointer<QDialog>& slot, bool wanted, const std::function<QDialog*()>& make,
                 const std::function<void()>& closed);
    void presentSettings();
    void presentSetPreview();
    void presentManagePhotos();
    void presentNameAlert();
    void presentMessage();
    void presentFilePicker();
    void presentHandwriting();
    void presentCollageStudio();
    // Brings image files into the set for the collage studio and reports the
    // ids of the new photos (none when nothing could be read).
    void importForCollage(const QStringList& files, std::function<void(const QList<QUuid>&)> done);
    void runStyleSavedNotice();
    void placeNotices();

    std::unique_ptr<EditorModel> model_;
    WorkspaceState state_;
    WorkspaceToolbar* toolbar_ = nullptr;
    QWidget* content_ = nullptr;
    Workbench* workbench_ = nullptr;
    StyleSavedNotice* styleSavedNotice_ = nullptr;
    ImportStatus* importStatus_ = nullptr;
    WorkspaceImports* imports_ = nullptr;
    QTimer styleSavedTimer_;
    bool syncPending_ = false;
    QPointer<QDialog> settingsSheet_;
    QPointer<QDialog> setPreview_;
    QPointer<QDialog> manageSheet_;
    QPointer<QDialog> nameAlert_;
    QPointer<QDialog> messageAlert_;
    QPointer<QDialog> filePicker_;
    QPointer<QDialog> handwritingStudio_;
    QPointer<QDialog> collageStudio_;
};
