/*
 * Shows EditorModel's optional message in an alert with one confirm button. Construction and
 * messageChanged copy the message into the dialog, using empty text when there is none. Finishing
 * the dialog by any route sets the model's message to nullopt.
 */
#include "workspace/editor/MessageAlert.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"

MessageAlert::MessageAlert(EditorModel& model, QWidget* parent)
    : AlertDialog(parent)
    , model_(model)
    , ok_(addButton(QStringLiteral("message-ok"), Role::confirm))
{
    setObjectName(QStringLiteral("message-alert"));
    connect(this, &QDialog::finished, this, [this] { model_.setMessage(std::nullopt); });
    connect(&model_, &EditorModel::messageChanged, this, [this] { setMessage(model_.message().value_or(QString())); });
    setMessage(model_.message().value_or(QString()));
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void MessageAlert::retranslate()
{
    setTitle(AppLanguage::text("提示", "Notice", "Information"));
    ok_->setText(AppLanguage::text("好", "OK", "OK"));
}
