/*
 * Builds a two-button alert that states a place the desktop could not open and lets the person
 * copy it to the clipboard.
 */
#include "ui/dialogs/UnopenedAlert.h"

#include "document/AppLanguage.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/AlertDialog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QString copyTitle(UnopenedAlert::Place kind)
{
    return kind == UnopenedAlert::Place::address
               ? AppLanguage::text("拷贝地址", "Copy address", "Copier l’adresse")
               : AppLanguage::text("拷贝位置", "Copy location", "Copier l’emplacement");
}

} // namespace

namespace UnopenedAlert {

void show(QWidget* from, const QString& name, const Content& content)
{
    auto* alert = new AlertDialog(from);
    alert->setObjectName(name + QStringLiteral("-unanswered"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTitle(content.title);
    alert->setMessage(content.message);
    // The copy button takes the cancel role, so a click both copies the place and rejects, and the
    // alert closes either way.
    TaveloButton* copy = alert->addButton(name + QStringLiteral("-copy-location"), AlertDialog::Role::cancel);
    copy->setText(copyTitle(content.kind));
    QObject::connect(copy, &QAbstractButton::clicked, alert,
                     [place = content.place] { QGuiApplication::clipboard()->setText(place); });
    TaveloButton* ok = alert->addButton(name + QStringLiteral("-ok"), AlertDialog::Role::confirm);
    ok->setText(AppLanguage::text("好", "OK", "OK"));
    alert->open();
}

} // namespace UnopenedAlert
