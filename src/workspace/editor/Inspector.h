#pragma once

#include "document/AppLanguage.h"
#include "document/FrameStyle.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/WorkspaceState.h"

#include <functional>

class EditorModel;
class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SegmentedPicker;
class TemplatesPage;

// The inspector column: the Templates / Adjust / Text tab bar, the selected
// tab's content and, under a rule, the export panel. The Templates tab is
// the template gallery with the saved styles; Adjust holds the frame
// panels in four sections (Canvas, Background, Frame with its Style picker,
// Position); Text holds the text-layer panel. The panels and the export
// panel are screens of their own, placed into the slots below by the editor
// view; each slot owns what it is given and replaces what it held.
class Inspector : public TaveloSurface {
    Q_OBJECT
public:
    Inspector(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // ---- slots of the Adjust tab, in their order ----
    void setCanvasControls(QWidget* controls);
    void setBackgroundControls(QWidget* controls);
    // Rows shown after the Style picker in the Frame section.
    void setFrameControls(QWidget* controls);
    void setAlignmentControls(QWidget* controls);
    // How the Style picker writes a style the user picked. Without one it
    // records an undo step and updates the current photo's settings.
    void setStyleWriter(std::function<void(FrameStyle)> writer);

    // ---- slots of the Text tab ----
    void setInformationControls(QWidget* controls);
    // Shown under the text-layer panel (the signature entry).
    void setTextExtras(QWidget* extras);

    // ---- under the tab content; never disabled ----
    void setExportPanel(QWidget* panel);

    SegmentedPicker* tabBar() const { return tabs_; }
    TemplatesPage* templatesPage() const { return templates_; }
    QWidget* content() const;

private:
    struct TabPage {
        InspectorTab tab;
        QString tag; // the tab bar's name for it
        AppLanguage::Texts title;
        QWidget* page;
    };
    struct SectionHeader {
        QLabel* label;
        AppLanguage::Texts title;
    };

    QWidget* buildAdjustPage();
    QWidget* buildTextPage();
    void place(QVBoxLayout* slot, QWidget* widget);
    void writeStyle(FrameStyle style);
    void retranslate();
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    SegmentedPicker* tabs_;
    QStackedWidget* pages_;
    TemplatesPage* templates_;
    QList<TabPage> tabPages_;
    QList<SectionHeader> sectionHeaders_;
    QLabel* styleLabel_ = nullptr;
    QComboBox* stylePicker_ = nullptr;
    QVBoxLayout* canvasSlot_ = nullptr;
    QVBoxLayout* backgroundSlot_ = nullptr;
    QVBoxLayout* frameSlot_ = nullptr;
    QVBoxLayout* alignmentSlot_ = nullptr;
    QVBoxLayout* informationSlot_ = nullptr;
    QVBoxLayout* textExtrasSlot_ = nullptr;
    QVBoxLayout* exportSlot_ = nullptr;
    std::function<void(FrameStyle)> styleWriter_;
};
