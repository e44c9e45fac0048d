/*
 * Routes every way out of the sheet (reject, Escape, the close event and leave) through one path.
 * Without unsaved work it discards at once; otherwise it opens a single discard alert and waits
 * for the answer. A pending `then_` runs only after the sheet has really been rejected, and
 * keeping the work clears it. `closing_` lets the close event that follows a finished dialog pass
 * without asking again.
 */
#include "ui/dialogs/StudioSheet.h"

#include "document/AppLanguage.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/TextEntry.h"

#include <QCloseEvent>
#include <QKeyEvent>

StudioSheet::StudioSheet(const QString& name, QWidget* parent)
    : TaveloDialog(parent), name_(name)
{
    // Done and a discard close for good: a close event that follows asks nothing.
    connect(this, &QDialog::finished, this, [this] { closing_ = true; });
}

void StudioSheet::cancel()
{
    // While holdsCancel is true, Cancel and Escape do nothing; leave itself skips this check.
    if (!holdsCancel())
        leave();
}

void StudioSheet::reject()
{
    cancel();
}

void StudioSheet::leave(std::function<void()> then)
{
    then_ = std::move(then);
    if (!hasUnsavedWork()) {
        discard();
        return;
    }
    // A second request while the question is open only brings it forward, so only one alert exists
    // at a time; the QPointer turns null once the alert is deleted.
    if (question_) {
        question_->raise();
        question_->activateWindow();
        return;
    }
    ask();
}

void StudioSheet::ask()
{
    auto* alert = new AlertDialog(this);
    alert->setObjectName(name_ + QStringLiteral("-discard-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTitle(discardTitle());
    alert->setMessage(discardMessage());
    alert->addButton(name_ + QStringLiteral("-keep"), AlertDialog::Role::cancel)
        ->setText(AppLanguage::text("继续编辑", "Keep Editing", "Continuer"));
    alert->addButton(name_ + QStringLiteral("-discard"), AlertDialog::Role::destructive)
        ->setText(AppLanguage::text("放弃", "Discard", "Abandonner"));
    connect(alert, &QDialog::accepted, this, &StudioSheet::discard);
    // Keeping the work also drops whatever was to follow its closing (a quit).
    connect(alert, &QDialog::rejected, this, [this] { then_ = {}; });
    // Cleared on either answer, so the next leave builds a new question.
    connect(alert, &QDialog::finished, this, [this] { question_ = nullptr; });
    question_ = alert;
    alert->open();
}

void StudioSheet::discard()
{
    // std::exchange empties then_ before the reject, so the callback is taken out once and cannot
    // be run a second time from this stored copy.
    const std::function<void()> then = std::exchange(then_, {});
    // Calls the base reject directly, because this class's reject would lead back into cancel and
    // ask again.
    TaveloDialog::reject();
    if (then)
        then();
}

void StudioSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // Escape with the focus in a text field only takes the focus out; a second Escape then
        // reaches the dialog and cancels.
        if (QWidget* field = focusWidget(); field && TextEntry::isField(field)) {
            field->clearFocus();
            event->accept();
            return;
        }
    }
    TaveloDialog::keyPressEvent(event);
}

void StudioSheet::closeEvent(QCloseEvent* event)
{
    // Passes when the dialog has already finished, or when nothing would be lost and nothing holds
    // cancel; setting closing_ lets later close events pass too.
    if (closing_ || (!holdsCancel() && !hasUnsavedWork())) {
        closing_ = true;
        event->accept();
        return;
    }
    // Otherwise the window stays open, and the same path as Cancel asks the question, or does
    // nothing while cancel is held.
    event->ignore();
    cancel();
}
