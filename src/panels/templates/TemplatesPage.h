#pragma once

#include <QList>
#include <QScrollArea>
#include <QTimer>

class EditorModel;
class QLabel;
class QVBoxLayout;
class TaveloButton;
class TemplateCard;
class TemplateSelectionMark;
class WorkspaceState;

// The inspector's Templates tab: the fourteen built-in templates as live
// cards of the current photo (three columns), then "My styles" with its
// "Save current" button, a hint while no style is saved, and one row per
// saved style that applies it or deletes it.
class TemplatesPage : public QScrollArea {
    Q_OBJECT
public:
    TemplatesPage(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    const QList<TemplateCard*>& cards() const { return cards_; }

    // Whether the tiles still wait for a burst of edits to end.
    bool hasPendingTiles() const { return tilesDirty_; }

    // A card's action: one undo step, the template made from the current
    // settings and colours, the previews reloaded, the feedback counter bumped.
    void applyTemplate(int index);

private:
    void buildGrid(QVBoxLayout* column);
    void buildSavedStyles(QVBoxLayout* column);
    void retranslate();
    void refreshCards();
    void refreshTileSettings();
    void refreshThumbnails();
    void refreshSavedStyles();

    EditorModel& model_;
    WorkspaceState& state_;
    QWidget* content_;
    QList<TemplateCard*> cards_;
    TemplateSelectionMark* selectionMark_ = nullptr;
    QLabel* stylesTitle_ = nullptr;
    TaveloButton* saveCurrent_ = nullptr;
    QLabel* hint_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QTimer tileTimer_;
    bool tilesDirty_ = false;
};
