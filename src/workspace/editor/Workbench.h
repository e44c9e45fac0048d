#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class EditorModel;
class Inspector;
class QStackedLayout;
class QVBoxLayout;
class StartScreen;
class WorkspaceState;

// The area under the toolbar: a flexible canvas column on Theme.canvas and
// the 380-px inspector column, divided by a hairline. The canvas column's
// stage shows the editing canvas while a photo is current and the start
// screen otherwise; the filmstrip runs under the stage, after a hairline,
// whenever the set holds a photo. The canvas and the filmstrip are screens of
// their own, placed here by the editor view.
class Workbench : public QWidget {
    Q_OBJECT
public:
    static constexpr int inspectorWidth = 380;
    static constexpr int canvasPadding = 28;

    // Builds the canvas for the current photo. `onEditText` is the canvas's
    // double-click on a text layer (it opens the inspector's Text tab).
    using CanvasFactory =
        std::function<QWidget*(QWidget* parent, std::function<void(const QString& layerID)> onEditText)>;

    Workbench(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // The canvas is built only while the model has a current photo and
    // destroyed when it has none; a new factory rebuilds it at once.
    void setCanvasFactory(CanvasFactory factory);
    // The filmstrip under the stage; the workbench owns it and shows it (with
    // its rule) only while the set is not empty.
    void setFilmstrip(QWidget* filmstrip);

    QWidget* stage() const { return stage_; }
    StartScreen* startScreen() const { return startScreen_; }
    // The canvas now on the stage, or null while the start screen shows.
    QWidget* canvas() const { return canvas_; }
    QWidget* filmstrip() const { return filmstrip_; }
    Inspector* inspector() const { return inspector_; }

    // The canvas's text-edit handler: selects the layer and opens the Text tab.
    void editText(const QString& layerID);

private:
    void refreshStage();
    void fadeIn(QWidget* page);
    void refreshFilmstrip();

    EditorModel& model_;
    WorkspaceState& state_;
    QWidget* stage_;
    QStackedLayout* stageLayout_;
    StartScreen* startScreen_;
    QWidget* canvasHost_;
    QPointer<QWidget> canvas_;
    CanvasFactory canvasFactory_;
    QWidget* filmstripRule_;
    QVBoxLayout* filmstripHost_;
    QPointer<QWidget> filmstrip_;
    Inspector* inspector_;
};
