#include "platform/ExportCleanup.h"

#include "platform/ExportFolder.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"
#include "platform/TemporaryRenders.h"

#include <QCoreApplication>
#include <QSet>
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

// Folders a run of this process began writing into while the start-up
// clean-up was going: that the clean-up found them clean is out of date, so
// it must not forget them under the run.
QSet<QString>& claimedDuringCleanup()
{
    static QSet<QString> folders;
    return folders;
}

} // namespace

namespace ExportCleanup {

QStringList remembered()
{
    return Preferences::shared().value(foldersKey).toStringList();
}

void remember(const QString& folder)
{
    claimedDuringCleanup().insert(folder);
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
    claimedDuringCleanup().clear();
    QFuture<QStringList> cleaned = QtConcurrent::run([folders, settled] {
        TemporaryRenders::cleanUp(settled);
        QStringList clean;
        for (const QString& folder : folders) {
            if (ExportFolder::cleanUp(folder, settled))
                clean << folder;
        }
        return clean;
    });
    return cleaned.then(QCoreApplication::instance(), [](const QStringList& clean) {
        for (const QString& folder : clean) {
            if (!claimedDuringCleanup().contains(folder))
                forget(folder);
        }
    });
}

} // namespace ExportCleanup
