#pragma once

#include "ui/dialogs/TaveloDialog.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class TaveloButton;

// A small window-modal alert: a title, an optional message, optional content
// (a text field) and a row of buttons. Every button closes it.
class AlertDialog : public TaveloDialog {
    Q_OBJECT
public:
    enum class Role { cancel, confirm, destructive };

    explicit AlertDialog(QWidget* parent);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setContent(QWidget* content);
    // A confirm button accepts and is the default (Return); a destructive one
    // does the same in red; a cancel button rejects, like Escape.
    TaveloButton* addButton(const QString& objectName, Role role);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* title_;
    QLabel* message_;
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
};
