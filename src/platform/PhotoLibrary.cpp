/*
 * Places the library in the Pictures folder's "Tavelo" subfolder, or in a folder a test set. It
 * checks that the folder can be made and written to, and it hands each batch to ExportFolder,
 * which writes it.
 */
#include "platform/PhotoLibrary.h"

#include "platform/ExportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString& testFolder()
{
    static QString folder;
    return folder;
}

} // namespace

namespace PhotoLibrary {

QString folder()
{
    if (!testFolder().isEmpty())
        return testFolder();
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to ~/Pictures when the platform reports no Pictures location.
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("Tavelo"));
}

Authorization requestAuthorization()
{
    const QString path = folder();
    if (!QDir().mkpath(path))
        return Authorization::denied;
    const QFileInfo info(path);
    // W_OK to add entries, X_OK to reach them; isDir rules out a plain file of that name.
    const bool writable = info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
    return writable ? Authorization::authorized : Authorization::denied;
}

QStringList add(const QStringList& files, const QStringList& names, ExportFormat format)
{
    return ExportFolder(folder()).writeBatch(files, names, format);
}

void setFolderForTesting(const QString& path)
{
    testFolder() = path;
}

} // namespace PhotoLibrary
