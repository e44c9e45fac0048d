#pragma once

#include <QWidget>

class EditorModel;
class TaveloButton;
class TextLine;
class WorkspaceState;

// The row of commands along the top of the window: add photos, collage,
// undo and redo on the left, the current photo's name and place in the set
// in the middle, set preview, photo management and settings on the right.
// It owns no state: buttons call the model or set a presentation flag.
class WorkspaceToolbar : public QWidget {
    Q_OBJECT
public:
    WorkspaceToolbar(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TaveloButton* addButton(const QString& objectName, const QString& symbol);
    void bindShortcut(TaveloButton* button, const QKeySequence& keys);
    void retranslate();
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    TaveloButton* add_;
    TaveloButton* collage_;
    TaveloButton* undo_;
    TaveloButton* redo_;
    QWidget* positionGroup_;
    TextLine* positionName_;
    TextLine* positionIndex_;
    TaveloButton* previewSet_;
    TaveloButton* managePhotos_;
    TaveloButton* settings_;
};
