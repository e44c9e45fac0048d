#include "export/runs/FolderReveal.h"

#include "document/AppLanguage.h"
#include "platform/FileRevealer.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/AlertDialog.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

namespace {

void tellWhere(QWidget* from, const QString& folder)
{
    auto* alert = new AlertDialog(from);
    alert->setObjectName(QStringLiteral("reveal-unanswered"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTitle(FolderReveal::unansweredTitle());
    alert->setMessage(FolderReveal::unansweredText(folder));
    TaveloButton* copy = alert->addButton(QStringLiteral("reveal-copy-location"), AlertDialog::Role::cancel);
    copy->setText(AppLanguage::text("拷贝位置", "Copy location", "Copier l’emplacement"));
    QObject::connect(copy, &QAbstractButton::clicked, alert,
                     [folder] { QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(folder)); });
    TaveloButton* ok = alert->addButton(QStringLiteral("reveal-ok"), AlertDialog::Role::confirm);
    ok->setText(AppLanguage::text("好", "OK", "OK"));
    alert->open();
}

} // namespace

namespace FolderReveal {

void show(QWidget* from, const QString& folder, const QStringList& files)
{
    // Told only while `from` lives: the revealer drops the notice with it.
    FileRevealer::reveal(folder, files, from, [from, folder] { tellWhere(from, folder); });
}

QString unansweredTitle()
{
    return AppLanguage::text("没有文件管理器响应", "No file manager answered", "Aucun gestionnaire de fichiers n’a répondu");
}

QString unansweredText(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(QStringLiteral("照片位于文件夹“%1”中。").arg(shown),
                             QStringLiteral("Your photos are in the folder “%1”.").arg(shown),
                             QStringLiteral("Vos photos se trouvent dans le dossier « %1 ».").arg(shown));
}

} // namespace FolderReveal
