#pragma once

#include <QWidget>

class EditorModel;
class QLabel;
class StartCard;
class WorkspaceState;

// What the stage shows when no photo is current: the product name, a line
// on what it does, the start cards (frame photos, collage and, once a style
// is saved, "Use my style") and a footer on privacy. Behind it lies the drop
// highlight: a dashed hairline frame that turns into a solid accent frame
// with a faint fill while files are dragged over the window.
class StartScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int highlightInset = 24;

    StartScreen(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* footer_;
    StartCard* choosePhotos_;
    StartCard* collage_;
    StartCard* useMyStyle_;
};
