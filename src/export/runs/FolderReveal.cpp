/*
 * Asks the desktop to show files in their folder. When no file manager answers, it shows an alert,
 * in the interface language, naming the folder in the platform's separators.
 */
#include "export/runs/FolderReveal.h"

#include "document/AppLanguage.h"
#include "platform/FileRevealer.h"
#include "ui/dialogs/UnopenedAlert.h"

#include <QDir>
#include <QWidget>

namespace FolderReveal {

void show(QWidget* from, const QString& folder, const QStringList& files)
{
    // Told only while `from` lives: the revealer drops the notice with it.
    FileRevealer::reveal(folder, files, from, [from, folder] {
        // The alert carries a fixed title, a text naming the folder, and the folder's native path.
        UnopenedAlert::show(from, QStringLiteral("reveal"),
                            {unansweredTitle(), unansweredText(folder), QDir::toNativeSeparators(folder)});
    });
}

QString unansweredTitle()
{
    return AppLanguage::text("没有文件管理器响应", "No file manager answered", "Aucun gestionnaire de fichiers n’a répondu");
}

QString unansweredText(const QString& folder)
{
    // The folder is shown with the platform's separators, for example backslashes on Windows.
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(QStringLiteral("照片位于文件夹“%1”中。").arg(shown),
                             QStringLiteral("Your photos are in the folder “%1”.").arg(shown),
                             QStringLiteral("Vos photos se trouvent dans le dossier « %1 ».").arg(shown));
}

} // namespace FolderReveal
