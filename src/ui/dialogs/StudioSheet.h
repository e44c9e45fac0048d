#pragma once

#include "ui/dialogs/TaveloDialog.h"

#include <QPointer>

#include <functional>

class AlertDialog;

// A sheet that holds work of its own (the signing and collage studios). Cancel,
// Escape, closing it and quitting the program all ask before that work is
// thrown away ("Keep Editing" or a red "Discard"); without unsaved work it
// closes at once. Escape in a text field first only leaves the field, so a
// person editing a text never loses the whole studio by one key.
class StudioSheet : public TaveloDialog {
    Q_OBJECT
public:
    // `name` prefixes the object names of the question and its buttons:
    // "<name>-discard-alert", "<name>-keep" and "<name>-discard".
    StudioSheet(const QString& name, QWidget* parent);

    // Whether closing now would lose something the person did here.
    virtual bool hasUnsavedWork() const = 0;

    // Cancel (and Escape): asks first when there is unsaved work; does
    // nothing while the studio holds its work back from cancelling.
    void cancel();
    void reject() override;

    // Closes the studio as Cancel does, even while it holds its work back,
    // then runs `then` (quitting goes on this way). Nothing runs when the
    // person keeps editing.
    void leave(std::function<void()> then = {});

protected:
    // The question's title and message in the interface language.
    virtual QString discardTitle() const = 0;
    virtual QString discardMessage() const = 0;
    // True while Cancel, Escape and closing must not interrupt (a save whose
    // end the studio waits for).
    virtual bool holdsCancel() const { return false; }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ask();
    void discard();

    QString name_;
    QPointer<AlertDialog> question_;
    std::function<void()> then_;
    bool closing_ = false;
};
