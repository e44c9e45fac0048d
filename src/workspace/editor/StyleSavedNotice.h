#pragma once

#include <QVariantAnimation>
#include <QWidget>

class EditorModel;
class WorkspaceState;

// The capsule that confirms a saved style at the top of the workspace. It is
// up while the workspace state says a style was just saved and no import is
// running; it fades in and out and lets clicks through to the workbench.
class StyleSavedNotice : public QWidget {
    Q_OBJECT
public:
    StyleSavedNotice(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // Whether the notice is (or is fading) in, as opposed to fading out.
    bool isPresented() const { return presented_; }
    QString text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    QString text_;
    bool presented_ = false;
    double opacity_ = 0;
    QVariantAnimation fade_;
};
