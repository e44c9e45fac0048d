#pragma once

#include "document/EditSnapshot.h"
#include "document/FrameSettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

class EditorModel;

// What the file dialog brings in: photos for the set, or one image as the
// current photo's background or logo.
enum class ImportMode { photos, background, logo };

// The inspector's tabs, in the order the tab bar shows them.
enum class InspectorTab { templates, adjust, text };

// The whitespace layouts of the frame panel: three stock placements of the
// photo, and free for any other.
enum class WhitespaceLayout { balanced, moreAbove, moreBelow, free };

// The photo's size and vertical position of each stock layout, indexed by
// WhitespaceLayout (free has none). A frame shows a stock layout only while
// it holds exactly these values.
struct StockWhitespace {
    double scale;
    double y;
};
inline constexpr std::array<StockWhitespace, 3> stockWhitespace{{{0.82, 0}, {0.6, 0.15}, {0.6, -0.15}}};

// The editor's tools; no view shows which one is open, but opening one
// remembers the undo state it opened on.
enum class EditorTool { canvas, background, whitespace, position, textAndLogo, signingPen };

// The editor window's view state: which presentation is up, which inspector
// tab shows, the derived placement controls, the feedback counters. Every
// screen of the window reads and writes it by name; each field has its own
// change signal. Presentation flags are only requests: EditorView opens and
// closes the dialog they stand for.
class WorkspaceState : public QObject {
    Q_OBJECT
public:
    // The last coalesced undo checkpoint of a panel control.
    struct Checkpoint {
        QString key;
        std::optional<QUuid> photo;
        QDateTime time;
        friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
    };
    // Undo and redo state when a tool opened.
    struct ToolEntry {
        int undo = 0;
        QList<EditSnapshot> redo;
    };
    // The whitespace layout and quick-alignment cell that a frame shows.
    struct Placement {
        WhitespaceLayout whitespace = WhitespaceLayout::free;
        int quickPosition = -1;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    explicit WorkspaceState(QObject* parent = nullptr);

    // Counters bumped by the actions they confirm.
    int templateFeedback() const { return templateFeedback_; }
    void setTemplateFeedback(int v) { assign(templateFeedback_, v, &WorkspaceState::templateFeedbackChanged); }
    int applyFeedback() const { return applyFeedback_; }
    void setApplyFeedback(int v) { assign(applyFeedback_, v, &WorkspaceState::applyFeedbackChanged); }
    // Gives every photo the current one's frame (one undo step) and plays
    // the apply feedback; nothing with fewer than two photos.
    void applyToSet(EditorModel& model);
    int saveFeedback() const { return saveFeedback_; }
    void setSaveFeedback(int v) { assign(saveFeedback_, v, &WorkspaceState::saveFeedbackChanged); }

    bool styleSaved() const { return styleSaved_; }
    void setStyleSaved(bool v) { assign(styleSaved_, v, &WorkspaceState::styleSavedChanged); }
    bool showSetStyled() const { return showSetStyled_; }
    void setShowSetStyled(bool v) { assign(showSetStyled_, v, &WorkspaceState::showSetStyledChanged); }

    // Presentations.
    bool settingsSheet() const { return settingsSheet_; }
    void setSettingsSheet(bool v) { assign(settingsSheet_, v, &WorkspaceState::settingsSheetChanged); }
    bool nameSheet() const { return nameSheet_; }
    void setNameSheet(bool v) { assign(nameSheet_, v, &WorkspaceState::nameSheetChanged); }
    bool managePhotos() const { return managePhotos_; }
    void setManagePhotos(bool v) { assign(managePhotos_, v, &WorkspaceState::managePhotosChanged); }
    bool handwritingSheet() const { return handwritingSheet_; }
    void setHandwritingSheet(bool v) { assign(handwritingSheet_, v, &WorkspaceState::handwritingSheetChanged); }
    bool collageStudio() const { return collageStudio_; }
    void setCollageStudio(bool v) { assign(collageStudio_, v, &WorkspaceState::collageStudioChanged); }
    const QList<QUuid>& collageSeed() const { return collageSeed_; }
    void setCollageSeed(const QList<QUuid>& v) { assign(collageSeed_, v, &WorkspaceState::collageSeedChanged); }
    bool filePicker() const { return filePicker_; }
    void setFilePicker(bool v) { assign(filePicker_, v, &WorkspaceState::filePickerChanged); }
    bool setPreview() const { return setPreview_; }
    void setSetPreview(bool v) { assign(setPreview_, v, &WorkspaceState::setPreviewChanged); }

    // The style-name field's text.
    const QString& presetName() const { return presetName_; }
    void setPresetName(const QString& v) { assign(presetName_, v, &WorkspaceState::presetNameChanged); }

    // Imports.
    bool editing() const { return editing_; }
    void setEditing(bool v) { assign(editing_, v, &WorkspaceState::editingChanged); }
    ImportMode importMode() const { return importMode_; }
    void setImportMode(ImportMode v) { assign(importMode_, v, &WorkspaceState::importModeChanged); }
    bool useMyStyle() const { return useMyStyle_; }
    void setUseMyStyle(bool v) { assign(useMyStyle_, v, &WorkspaceState::useMyStyleChanged); }
    bool dropTargeted() const { return dropTargeted_; }
    void setDropTargeted(bool v) { assign(dropTargeted_, v, &WorkspaceState::dropTargetedChanged); }

    // Panels and tools.
    const std::optional<QString>& panel() const { return panel_; }
    void setPanel(const std::optional<QString>& v) { assign(panel_, v, &WorkspaceState::panelChanged); }
    const std::optional<EditorTool>& tool() const { return tool_; }
    void setTool(const std::optional<EditorTool>& v) { assign(tool_, v, &WorkspaceState::toolChanged); }
    WhitespaceLayout whitespace() const { return whitespace_; }
    void setWhitespace(WhitespaceLayout v) { assign(whitespace_, v, &WorkspaceState::whitespaceChanged); }
    int quickPosition() const { return quickPosition_; }
    void setQuickPosition(int v) { assign(quickPosition_, v, &WorkspaceState::quickPositionChanged); }
    const std::optional<QString>& selectedLayerID() const { return selectedLayerID_; }
    void setSelectedLayerID(const std::optional<QString>& v)
    {
        assign(selectedLayerID_, v, &WorkspaceState::selectedLayerIDChanged);
    }
    const std::optional<QString>& focusedLayer() const { return focusedLayer_; }
    void setFocusedLayer(const std::optional<QString>& v) { assign(focusedLayer_, v, &WorkspaceState::focusedLayerChanged); }
    const std::optional<Checkpoint>& lastCheckpoint() const { return lastCheckpoint_; }
    void setLastCheckpoint(const std::optional<Checkpoint>& v)
    {
        assign(lastCheckpoint_, v, &WorkspaceState::lastCheckpointChanged);
    }
    const std::optional<ToolEntry>& toolEntry() const { return toolEntry_; }
    void setToolEntry(const std::optional<ToolEntry>& v);
    // The window's horizontal size class: regular at desktop widths, where the
    // filmstrip already offers the photo choice and "Apply all".
    bool regularWidth() const { return regularWidth_; }
    void setRegularWidth(bool v) { assign(regularWidth_, v, &WorkspaceState::regularWidthChanged); }
    InspectorTab inspectorTab() const { return inspectorTab_; }
    void setInspectorTab(InspectorTab v) { assign(inspectorTab_, v, &WorkspaceState::inspectorTabChanged); }

    // The placement controls that `settings` shows: the stock whitespace
    // layout it matches (else free), and the quick-alignment cell
    // 3 * row + column when x and y are each exactly -1, 0 or 1 (else -1).
    static Placement placement(const FrameSettings& settings);
    void setPlacement(const Placement& p);


signals:
    void templateFeedbackChanged();
    void applyFeedbackChanged();
    void saveFeedbackChanged();
    void styleSavedChanged();
    void showSetStyledChanged();
    void settingsSheetChanged();
    void nameSheetChanged();
    void managePhotosChanged();
    void handwritingSheetChanged();
    void collageStudioChanged();
    void collageSeedChanged();
    void filePickerChanged();
    void setPreviewChanged();
    void presetNameChanged();
    void editingChanged();
    void importModeChanged();
    void useMyStyleChanged();
    void dropTargetedChanged();
    void panelChanged();
    // Carries the old value: the tool-change handler needs both.
    void toolChanged(const std::optional<EditorTool>& from);
    void whitespaceChanged();
    void quickPositionChanged();
    void selectedLayerIDChanged();
    void focusedLayerChanged();
    void lastCheckpointChanged();
    void toolEntryChanged();
    void inspectorTabChanged();
    void regularWidthChanged();

private:
    template <typename T>
    void assign(T& field, const T& value, void (WorkspaceState::*signal)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }
    void assign(std::optional<EditorTool>& field, const std::optional<EditorTool>& value,
                void (WorkspaceState::*signal)(const std::optional<EditorTool>&));

    int templateFeedback_ = 0;
    int applyFeedback_ = 0;
    int saveFeedback_ = 0;
    bool styleSaved_ = false;
    bool showSetStyled_ = false;
    bool settingsSheet_ = false;
    bool nameSheet_ = false;
    bool managePhotos_ = false;
    bool handwritingSheet_ = false;
    bool collageStudio_ = false;
    QList<QUuid> collageSeed_;
    bool filePicker_ = false;
    bool setPreview_ = false;
    QString presetName_;
    bool editing_ = false;
    ImportMode importMode_ = ImportMode::photos;
    bool useMyStyle_ = false;
    bool dropTargeted_ = false;
    std::optional<QString> panel_;
    std::optional<EditorTool> tool_;
    WhitespaceLayout whitespace_ = WhitespaceLayout::balanced;
    int quickPosition_ = 4;
    std::optional<QString> selectedLayerID_;
    std::optional<QString> focusedLayer_;
    std::optional<Checkpoint> lastCheckpoint_;
    std::optional<ToolEntry> toolEntry_;
    InspectorTab inspectorTab_ = InspectorTab::templates;
    bool regularWidth_ = true;
};
