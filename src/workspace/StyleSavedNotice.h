#pragma once

#include "workspace/TaveloSurface.h"

#include <QVariantAnimation>

class EditorModel;
class QLabel;
class WorkspaceState;

// The capsule that confirms a saved style at the top of the workspace. It is
// up while the workspace state says a style was just saved and no import is
// running; it fades in and out and lets clicks through to the workbench.
class StyleSavedNotice : public TaveloSurface {
    Q_OBJECT
public:
    StyleSavedNotice(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // Whether the notice is (or is fading) in, as opposed to fading out.
    bool isPresented() const { return presented_; }

private:
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    QLabel* text_;
    bool presented_ = false;
    QVariantAnimation fade_;
};
