#pragma once

#include "ui/dialogs/AlertDialog.h"

class EditorModel;

// Shows the model's message under the title "Notice". However it is
// dismissed (OK, Escape, closing) the message is cleared, so it does not
// come back until a new one is set.
class MessageAlert : public AlertDialog {
    Q_OBJECT
public:
    MessageAlert(EditorModel& model, QWidget* parent);

private:
    void retranslate();

    EditorModel& model_;
    TaveloButton* ok_;
};
