#pragma once

#include "ui/dialogs/AlertDialog.h"

class QLineEdit;
class WorkspaceState;

// Asks for the name of the style to save. The field edits the workspace
// state's presetName; Save asks the owner to save, Cancel does nothing.
class StyleNameAlert : public AlertDialog {
    Q_OBJECT
public:
    StyleNameAlert(WorkspaceState& state, QWidget* parent);

    // The name a typed text saves under: the text as typed, or the current
    // language's default name when it holds only spaces and tabs.
    static QString resolvedName(const QString& typed);

signals:
    void saveRequested();

private:
    void retranslate();

    WorkspaceState& state_;
    QLineEdit* field_;
    TaveloButton* cancel_;
    TaveloButton* save_;
};
