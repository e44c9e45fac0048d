#include "platform/ExportCleanup.h"

#include "platform/ExportFolder.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString foldersKey = QStringLiteral("exportFoldersInUse");

void keep(const QStringList& folders)
{
    if (folders.isEmpty())
        Preferences::shared().remove(foldersKey);
    else
        Preferences::shared().setValue(foldersKey, folders);
    // A process killed right after must still find the folder next time.
    Preferences::shared().sync();
}

} // namespace

namespace ExportCleanup {

QStringList remembered()
{
    return Preferences::shared().value(foldersKey).toStringList();
}

void remember(const QString& folder)
{
    QStringList folders = remembered();
    if (!folders.contains(folder))
        keep(folders << folder);
}

void forget(const QString& folder)
{
    QStringList folders = remembered();
    if (folders.removeAll(folder) > 0)
        keep(folders);
}

QFuture<void> atStartup(std::chrono::seconds settled)
{
    QStringList folders = remembered();
    folders.prepend(PhotoLibrary::folder());
    folders.removeDuplicates();
    QFuture<QStringList> cleaned = QtConcurrent::run([folders, settled] {
        QStringList clean;
        for (const QString& folder : folders) {
            if (ExportFolder::cleanUp(folder, settled))
                clean << folder;
        }
        return clean;
    });
    return cleaned.then(QCoreApplication::instance(), [](const QStringList& clean) {
        for (const QString& folder : clean)
            forget(folder);
    });
}

} // namespace ExportCleanup
