#pragma once

#include "collage/studio/CollageStudioState.h"
#include "ui/dialogs/StudioSheet.h"

class CollageBoard;
class CollageChooser;
class CollagePanel;
class EditorModel;
class QStackedWidget;

// The collage studio over the editor window: the photo chooser while fewer
// than two photos are picked, then the board and its panel. Esc and Cancel
// close it, asking first once the collage was changed; closing stops a
// running save too (no file, nothing added). Return is Done when enabled.
// Closes itself once the collage is in the set.
class CollageStudio : public StudioSheet {
    Q_OBJECT
public:
    CollageStudio(EditorModel& model, const QList<QUuid>& seed, CollageStudioState::Importer importer,
                  QWidget* parent);

    CollageStudioState& state() { return state_; }
    CollageBoard* board() const { return board_; }
    CollagePanel* panel() const { return panel_; }
    CollageChooser* chooser() const { return chooser_; }

    bool hasUnsavedWork() const override;

protected:
    QString discardTitle() const override;
    QString discardMessage() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void finish();

    CollageStudioState state_;
    QStackedWidget* faces_;
    CollageChooser* chooser_;
    QWidget* working_;
    CollageBoard* board_;
    CollagePanel* panel_;
    int snapTick_ = 0;
    int selectTick_ = 0;
    bool shown_ = false;
};
