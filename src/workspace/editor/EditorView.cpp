/*
 * Hosts the editor window: a toolbar above a content area that holds the workbench and two centred
 * notices, with imports handed to WorkspaceImports. The model holds the photos and the history,
 * and state_ holds what is shown. The constructor wires their signals, and present turns each
 * state flag into a dialog: it opens the dialog when the flag turns on, closes it when the flag
 * turns off, and resets the flag when the dialog finishes. Edits fold into one queued placement
 * sync per event-loop turn. Closing first lets an open studio with unsaved work ask, then closes
 * the dialogs innermost first and flushes the pending save.
 */
#include "workspace/editor/EditorView.h"

#include "collage/studio/CollageStudio.h"
#include "document/EditorModel.h"
#include "export/SetPreviewSheet.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "platform/Haptics.h"
#include "signature/HandwritingSignature.h"
#include "signature/HandwritingStudio.h"
#include "ui/dialogs/PhotoChooser.h"
#include "ui/dialogs/StudioSheet.h"
#include "ui/FileDrops.h"
#include "workspace/app/QuitKey.h"
#include "workspace/app/WindowSizing.h"
#include "workspace/editor/Filmstrip.h"
#include "workspace/editor/ImportStatus.h"
#include "workspace/editor/MessageAlert.h"
#include "workspace/editor/StyleNameAlert.h"
#include "workspace/editor/StyleSavedNotice.h"
#include "workspace/editor/Workbench.h"
#include "workspace/editor/WorkbenchScreens.h"
#include "workspace/editor/WorkspaceImports.h"
#include "workspace/editor/WorkspaceToolbar.h"
#include "workspace/sheets/ManagePhotosSheet.h"
#include "workspace/sheets/SettingsSheet.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gap, in pixels, between the top of the content area and the notices.
constexpr int noticeTopPadding = 12;

bool hasLocalFiles(const QMimeData* mime)
{
    // One local file is enough to accept the whole drop; dropEvent then passes every address on,
    // local or not.
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

// The default model uses the shared preview pipeline; the other constructor lets a caller supply
// its own model.
EditorView::EditorView(QWidget* parent)
    : EditorView(std::make_unique<EditorModel>(true, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()}), parent)
{
}

EditorView::EditorView(std::unique_ptr<EditorModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
{
    // Widgets are built first so the connections made next have their targets; watchPresentations
    // ends by showing any message already pending.
    build();
    watchChanges();
    watchPresentations();
}

EditorView::~EditorView()
{
    // Every screen and dialog refers to the model and the state: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void EditorView::build()
{
    setObjectName(QStringLiteral("editor-view"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new WorkspaceToolbar(*model_, state_, this);
    column->addWidget(toolbar_);

    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    workbench_ = new Workbench(*model_, state_, content_);
    stack->addWidget(workbench_);
    WorkbenchScreens::place(*model_, state_, *workbench_);
    // The cast gives null when the filmstrip is another kind of widget, and then no apply-to-set
    // connection is made.
    if (auto* filmstrip = qobject_cast<Filmstrip*>(workbench_->filmstrip()))
        connect(filmstrip, &Filmstrip::applyToSetRequested, this, &EditorView::applyToSet);
    column->addWidget(content_, 1);

    // Overlays at the top of the workspace, above the workbench.
    styleSavedNotice_ = new StyleSavedNotice(*model_, state_, content_);
    // Raised so it is stacked above the workbench, which was created earlier in the same parent.
    styleSavedNotice_->raise();
    importStatus_ = new ImportStatus(*model_, content_);
    imports_ = new WorkspaceImports(*model_, state_, this);
    connect(importStatus_, &ImportStatus::cancelRequested, imports_, &WorkspaceImports::cancel);
    // Busy and progress changes alter the import notice's text and therefore its size, which
    // placeNotices centres again.
    connect(model_.get(), &EditorModel::busyChanged, this, &EditorView::placeNotices);
    connect(model_.get(), &EditorModel::importProgressChanged, this, &EditorView::placeNotices);

    // Desktop programs here quit with Ctrl+Q, from whichever sheet is open:
    // it closes the window as the window's own close button does.
    QuitKey::install(this);
}

void EditorView::watchChanges()
{
    connect(model_.get(), &EditorModel::selectedChanged, this, &EditorView::scheduleSync);
    // An emptied set brings back the start screen, and photos brought in from
    // there start fresh: the last photo's captions, logo and signature must
    // not carry over to someone's next set.
    connect(model_.get(), &EditorModel::photosChanged, this, [this] {
        if (model_->photos().isEmpty())
            state_.setEditing(false);
    });
    // Every change of the history, not of its length: a checkpoint at the
    // cap of 40 keeps the length, and "Reset placement" must still re-derive.
    connect(model_.get(), &EditorModel::undoStackChanged, this, &EditorView::scheduleSync);
    connect(model_.get(), &EditorModel::redoStackChanged, this, &EditorView::scheduleSync);
    connect(&state_, &WorkspaceState::toolChanged, this,
            [this](const std::optional<EditorTool>& from) { toolChanged(from, state_.tool()); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &EditorView::applicationStateChanged);

    connect(&state_, &WorkspaceState::templateFeedbackChanged, this, [] { Haptics::selection(); });
    connect(&state_, &WorkspaceState::applyFeedbackChanged, this, [] { Haptics::success(); });
    connect(&state_, &WorkspaceState::saveFeedbackChanged, this, [this] {
        Haptics::success();
        runStyleSavedNotice();
    });
    // PreciseTimer keeps the notice up for exactly styleSavedNoticeMs and avoids a coarse timer's
    // rounding.
    styleSavedTimer_.setSingleShot(true);
    styleSavedTimer_.setTimerType(Qt::PreciseTimer);
    styleSavedTimer_.setInterval(styleSavedNoticeMs);
    // Clearing styleSaved hides the notice, and the styleSavedChanged connection below then places
    // both notices again.
    connect(&styleSavedTimer_, &QTimer::timeout, this, [this] { state_.setStyleSaved(false); });
    connect(&state_, &WorkspaceState::styleSavedChanged, this, &EditorView::placeNotices);
}

void EditorView::watchPresentations()
{
    connect(&state_, &WorkspaceState::settingsSheetChanged, this, &EditorView::presentSettings);
    connect(&state_, &WorkspaceState::setPreviewChanged, this, &EditorView::presentSetPreview);
    connect(&state_, &WorkspaceState::managePhotosChanged, this, &EditorView::presentManagePhotos);
    connect(&state_, &WorkspaceState::nameSheetChanged, this, &EditorView::presentNameAlert);
    connect(&state_, &WorkspaceState::filePickerChanged, this, &EditorView::presentFilePicker);
    connect(&state_, &WorkspaceState::handwritingSheetChanged, this, &EditorView::presentHandwriting);
    // However the collage studio closes, the next one starts from its own seed.
    connect(&state_, &WorkspaceState::collageStudioChanged, this, [this] {
        if (!state_.collageStudio())
            state_.setCollageSeed({});
        presentCollageStudio();
    });
    connect(model_.get(), &EditorModel::messageChanged, this, &EditorView::presentMessage);
    // A message set before the view was built is shown at once, because no change signal will
    // announce it.
    presentMessage();
}

void EditorView::configureWindow()
{
    WindowSizing::configureWindows();
}

void EditorView::syncPlacementControls()
{
    const std::optional<PhotoItem> current = model_->current();
    // With no current photo, the controls show the placement of a default FrameSettings.
    state_.setPlacement(WorkspaceState::placement(current ? current->settings : FrameSettings{}));
}

void EditorView::scheduleSync()
{
    // An edit records its checkpoint before it updates the settings: derive
    // once the whole action is done, from the settings it left.
    if (syncPending_)
        return;
    // Several signals from one action, such as a selection change plus undo and redo stack
    // changes, lead to a single sync on the next loop turn.
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncPending_ = false;
            syncPlacementControls();
        },
        Qt::QueuedConnection);
}

void EditorView::toolChanged(const std::optional<EditorTool>& from, const std::optional<EditorTool>& to)
{
    syncPlacementControls();
    // Entering a tool from none records the undo depth and the redo stack at that moment; leaving
    // every tool clears the record, and switching between tools keeps the first one.
    if (!from && to)
        state_.setToolEntry(WorkspaceState::ToolEntry{static_cast<int>(model_->undoStack().size()),
                                                      model_->redoStack()});
    else if (!to)
        state_.setToolEntry(std::nullopt);
}

void EditorView::importFiles(const QList<QUrl>& urls, ImportMode mode)
{
    imports_->importFiles(urls, mode);
}

void EditorView::openFiles(const QList<QUrl>& urls)
{
    imports_->openFiles(urls);
}

void EditorView::importPhotos(const QStringList& files, const std::optional<FrameSettings>& style,
                              std::function<void(const QList<QUuid>&)> then)
{
    imports_->importPhotos(files, style, std::move(then));
}

void EditorView::applyToSet()
{
    state_.applyToSet(*model_);
}

void EditorView::saveStyle()
{
    const QString name = StyleNameAlert::resolvedName(state_.presetName());
    // saveFeedback counts successful saves; each increment fires saveFeedbackChanged, which plays
    // the haptic and runs the notice.
    if (model_->savePreset(name))
        state_.setSaveFeedback(state_.saveFeedback() + 1);
    // The typed name is cleared whether or not the save succeeded.
    state_.setPresetName(QString());
}

void EditorView::runStyleSavedNotice()
{
    // No notice while the counter is below 1, so a counter at 0 announces nothing.
    if (state_.saveFeedback() < 1)
        return;
    state_.setStyleSaved(true);
    // Assistive technology reads the notice out.
    QAccessibleEvent announcement(styleSavedNotice_, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);
    // Starting the single-shot timer again restarts the countdown, so quick saves in a row keep
    // the notice up.
    styleSavedTimer_.start();
}

void EditorView::placeNotices()
{
    for (QWidget* notice : {static_cast<QWidget*>(styleSavedNotice_), static_cast<QWidget*>(importStatus_)}) {
        notice->adjustSize();
        // Each notice is sized to its content and centred across the content area: a notice 300
        // wide in an area 1100 wide sits at x = 400.
        notice->move((content_->width() - notice->width()) / 2, noticeTopPadding);
    }
}

void EditorView::present(QPointer<QDialog>& slot, bool wanted, const std::function<QDialog*()>& make,
                         const std::function<void()>& closed)
{
    // Does nothing when a wanted dialog is already open or an unwanted one is already gone, so
    // repeated signals change nothing.
    if (wanted && !slot) {
        QDialog* dialog = make();
        slot = dialog;
        // Qt deletes the dialog once it closes; slot is a QPointer, so it reads null after that.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // slot is captured by reference; every caller passes a member of this view, which lives as
        // long as the connection.
        connect(dialog, &QDialog::finished, this, [&slot, closed] {
            // Cleared first, so the closed callback, which turns the state flag off and so
            // re-enters present, finds no dialog to close.
            slot = nullptr;
            closed();
        });
        // open() shows the dialog window-modal and returns at once.
        dialog->open();
    } else if (!wanted && slot) {
        // Closing a visible dialog ends it through finished, which clears the slot and runs the
        // closed callback.
        slot->close();
    }
}

void EditorView::presentSetPreview()
{
    present(
        setPreview_, state_.setPreview(), [this] { return new SetPreviewSheet(*model_, this); },
        [this] { state_.setSetPreview(false); });
}

void EditorView::presentSettings()
{
    present(
        settingsSheet_, state_.settingsSheet(), [this] { return new SettingsSheet(*model_, state_, this); },
        [this] { state_.setSettingsSheet(false); });
}

void EditorView::presentManagePhotos()
{
    present(
        manageSheet_, state_.managePhotos(), [this] { return new ManagePhotosSheet(*model_, this); },
        [this] { state_.setManagePhotos(false); });
}

void EditorView::presentCollageStudio()
{
    present(
        collageStudio_, state_.collageStudio(),
        [this] {
            // The studio imports through this view, so the photos it adds use the same importer as
            // every other import.
            return new CollageStudio(
                *model_, state_.collageSeed(),
                [this](const QStringList& files, CollageStudioState::ImportDone done) {
                    importForCollage(files, std::move(done));
                },
                this);
        },
        [this] { state_.setCollageStudio(false); });
}

void EditorView::importForCollage(const QStringList& files, std::function<void(const QList<QUuid>&)> done)
{
    // std::nullopt: photos for a collage come in without a frame style.
    importPhotos(files, std::nullopt, std::move(done));
}

void EditorView::presentNameAlert()
{
    present(
        nameAlert_, state_.nameSheet(),
        [this] {
            auto* alert = new StyleNameAlert(state_, this);
            connect(alert, &StyleNameAlert::saveRequested, this, &EditorView::saveStyle);
            return alert;
        },
        [this] { state_.setNameSheet(false); });
}

void EditorView::presentHandwriting()
{
    // A withdrawn request closes an open studio, and a repeated request while one is open does
    // nothing; in neither case is the empty make callback called.
    if (!state_.handwritingSheet() || handwritingStudio_) {
        present(handwritingStudio_, state_.handwritingSheet(), {}, {});
        return;
    }
    // The framed reference is rendered off the GUI thread; the studio opens
    // when it is ready, unless the request was withdrawn meanwhile.
    HandwritingSignature::prepare(*model_).then(this, [this](HandwritingSignature::StudioInputs inputs) {
        // Checked again, because the flag may have turned off or a studio may have opened while
        // the reference was being rendered.
        if (!state_.handwritingSheet() || handwritingStudio_)
            return;
        present(
            handwritingStudio_, true,
            [this, inputs] {
                return new HandwritingStudio(inputs.background, inputs.focusY, inputs.existing,
                                             HandwritingSignature::saver(*model_, this), this);
            },
            [this] { state_.setHandwritingSheet(false); });
    });
}

void EditorView::presentMessage()
{
    // The alert clears the message itself, however it is dismissed.
    present(
        messageAlert_, model_->message().has_value(), [this] { return new MessageAlert(*model_, this); }, [] {});
}

void EditorView::presentFilePicker()
{
    const ImportMode mode = state_.importMode();
    present(
        filePicker_, state_.filePicker(),
        [this, mode] {
            // Several photos at once; one background or logo.
            QFileDialog* dialog = PhotoChooser::create(this, mode == ImportMode::photos);
            // mode was captured when the picker opened, so a later change to importMode does not
            // redirect these files.
            connect(dialog, &QDialog::accepted, this,
                    [this, dialog, mode] { importFiles(dialog->selectedUrls(), mode); });
            // "Use my style" holds for the files of this dialog only.
            connect(dialog, &QDialog::rejected, this, [this] { state_.setUseMyStyle(false); });
            return dialog;
        },
        [this] { state_.setFilePicker(false); });
}

void EditorView::applicationStateChanged(Qt::ApplicationState phase)
{
    // Any change away from the active state schedules a save.
    if (phase != Qt::ApplicationActive)
        model_->scheduleSave(false);
}

void EditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system, such as a restore from minimised, are spontaneous;
    // only the program's own show configures the window.
    if (!event->spontaneous())
        configureWindow();
}

void EditorView::closeEvent(QCloseEvent* event)
{
    // A studio holding unsaved work asks first; the window closes once the
    // person lets that work go, and stays as it is if they keep editing.
    for (StudioSheet* studio : findChildren<StudioSheet*>(Qt::FindDirectChildrenOnly)) {
        // Only visible direct-child studios count; a hidden studio's unsaved work does not stop
        // the close.
        if (studio->isVisible() && studio->hasUnsavedWork()) {
            event->ignore();
            // The close is ignored for now; leave calls close again once the person lets the work
            // go.
            studio->leave([this] { close(); });
            return;
        }
    }
    // The sheets close first, then the save is scheduled and flushed at once rather than left to
    // an event loop that may not turn again.
    closeSheets();
    model_->scheduleSave(false);
    model_->flushPendingSave();
    QWidget::closeEvent(event);
}

void EditorView::closeSheets()
{
    // The innermost first: an alert before the sheet that opened it.
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    // findChildren lists each parent before its children, so walking the list backwards closes an
    // alert before its sheet; the QPointer skips any listed dialog that has already been
    // destroyed.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
        if (QPointer<QDialog> dialog = *it; dialog && dialog->isVisible())
            dialog->close();
}

void EditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Regular width means at least the minimum window width of 1100, so at 1099 the state is not
    // regular.
    state_.setRegularWidth(width() >= WindowSizing::minimumSize.width());
    placeNotices();
}

void EditorView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!hasLocalFiles(event->mimeData()))
        return;
    // Only a drag that is accepted lights up the drop target; leaving and dropping both clear it.
    if (FileDrops::acceptAsCopy(event))
        state_.setDropTargeted(true);
}

void EditorView::dragMoveEvent(QDragMoveEvent* event)
{
    // Each move must accept again, or Qt treats that position as refusing the drop.
    if (hasLocalFiles(event->mimeData()))
        FileDrops::acceptAsCopy(event);
}

void EditorView::dragLeaveEvent(QDragLeaveEvent* event)
{
    state_.setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void EditorView::dropEvent(QDropEvent* event)
{
    // Cleared first, so even a refused drop leaves no highlight behind.
    state_.setDropTargeted(false);
    // A running import is never joined or replaced by a drop.
    if (model_->busy() || !hasLocalFiles(event->mimeData()) || !FileDrops::acceptAsCopy(event)) {
        event->ignore();
        return;
    }
    // Every address in the drop, local or not, goes to the import as photos.
    importFiles(event->mimeData()->urls(), ImportMode::photos);
}
