#pragma once

#include <QWidget>

class EditorModel;
class TaveloButton;
class WorkspaceState;

// The way into the signature studio from the inspector: "Signature…" opens
// it for the current photo, and "Remove signature" appears while the photo
// has one.
class SignatureControls : public QWidget {
    Q_OBJECT
public:
    SignatureControls(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();

    EditorModel& model_;
    WorkspaceState& state_;
    TaveloButton* open_;
    TaveloButton* remove_;
};
