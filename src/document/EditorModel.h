#pragma once

#include "core/CancelToken.h"
#include "document/EditSnapshot.h"
#include "document/FrameSettings.h"
#include "document/Ink.h"
#include "document/PhotoItem.h"
#include "document/SavedPreset.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

class PreviewSource;

// What a model is built with besides the session flag. The window loads
// previews with the image pipeline; tests shorten the save delay and load
// previews from a source they control.
struct EditorModelOptions {
    // How long a debounced save waits after the last change.
    std::chrono::milliseconds saveDelay{350};
    // Where preview loads come from; required.
    std::shared_ptr<PreviewSource> previewSource;
};

// The one editor object of a window: the set of photos with their frame
// settings, the selection, saved styles, the last style, the previews of the
// selected photo, import status, a notice for the user and undo/redo. Lives on
// the GUI thread; every change of a published field emits its signal.
class EditorModel : public QObject {
    Q_OBJECT
public:
    // The most photos a set ever takes in.
    static constexpr int maxPhotos = 50;

    // With `loadSession`, restores and repairs "session.json" and loads the
    // selected photo's previews; `message` may already be set when the saved
    // session could not be opened (it is kept aside, never overwritten).
    // Without it, nothing is ever read, saved or deleted.
    EditorModel(bool loadSession, EditorModelOptions options, QObject* parent = nullptr);
    // Writes a pending save before going.
    ~EditorModel() override;

    // ---- published fields ----
    const QList<PhotoItem>& photos() const;
    std::optional<QUuid> selected() const;
    void setSelected(std::optional<QUuid> id); // plain write, no side effects
    const QList<SavedPreset>& presets() const;
    const std::optional<FrameSettings>& lastStyle() const;
    const QImage& preview() const;
    const QImage& backgroundPreview() const;
    const QImage& watermarkPreview() const;
    const QImage& handwritingPreview() const;
    // True once the selected photo's last load failed (its file cannot be
    // read): nothing more is coming until something changes. Cleared by a
    // load that succeeds and whenever the selection moves to another photo.
    bool previewFailed() const;
    const QList<Ink>& palette() const;
    bool busy() const;
    void setBusy(bool busy);
    const std::optional<QString>& message() const;
    void setMessage(std::optional<QString> message);
    const QString& importProgress() const;
    void setImportProgress(const QString& text);
    const QList<EditSnapshot>& undoStack() const;
    const QList<EditSnapshot>& redoStack() const;

    // ---- document operations ----
    std::optional<PhotoItem> current() const;
    // Stores `settings` on the current photo. Values holding a non-finite
    // number are refused: they could never be saved.
    void update(const FrameSettings& settings);
    void select(const QUuid& id);
    // Inserts up to the set's limit at the front and saves at once. An id
    // already in the set is replaced by a new one.
    void append(const QList<PhotoItem>& items);
    void movePhoto(const QUuid& moved, const QUuid& before);
    void removePhotos(const QSet<QUuid>& ids);

    // ---- previews ----
    void loadPreview();

    // ---- undo and redo ----
    void checkpoint();
    void undo();
    void redo();

    // ---- import styling, apply-to-all, saved styles ----
    FrameSettings styleForImport(const std::optional<FrameSettings>& explicitStyle, bool fromHome,
                                 std::optional<bool> autoApply = std::nullopt) const;
    void importPhotos(const QList<PhotoItem>& items, const std::optional<FrameSettings>& style,
                      std::optional<bool> autoApply = std::nullopt);
    // The same, called from an import task: does nothing once `cancel` is set.
    void importPhotos(const QList<PhotoItem>& items, const std::optional<FrameSettings>& style,
                      std::optional<bool> autoApply, const CancelToken& cancel);
    static PhotoItem styled(const PhotoItem& item, const FrameSettings& style, int offset);
    static bool autoApplyLastStyle();
    void applyToAll();
    bool savePreset(const QString& name);
    void markPresetUsed(const QUuid& id);
    void applyPreset(const SavedPreset& preset);
    void deletePreset(const QUuid& id);
    std::optional<SavedPreset> preferredPreset() const;
    std::optional<QString> activeTemplateID() const;

    // ---- persistence ----
    void scheduleSave(bool debounce);
    QSet<QString> retainedFiles() const;
    // Writes any pending save synchronously and handles its outcome. Quitting
    // and the model's end do so by themselves (see SessionStore).
    void flushPendingSave();

signals:
    void photosChanged();
    void selectedChanged();
    void presetsChanged();
    void previewChanged();
    void backgroundPreviewChanged();
    void watermarkPreviewChanged();
    void handwritingPreviewChanged();
    void previewFailedChanged();
    void paletteChanged();
    void busyChanged();
    void messageChanged();
    void importProgressChanged();
    void undoStackChanged();
    void redoStackChanged();

private:
    struct Private;
    Private* d;
};
