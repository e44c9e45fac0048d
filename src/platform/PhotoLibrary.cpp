#include "platform/PhotoLibrary.h"

#include "imaging/PipelineError.h"
#include "platform/ExportTarget.h"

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
    const bool writable = info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
    return writable ? Authorization::authorized : Authorization::denied;
}

QStringList add(const QStringList& files, const QStringList& names, bool png)
{
    QStringList written;
    try {
        for (qsizetype i = 0; i < files.size(); ++i)
            written << ExportTarget::write(folder(), names.value(i), png, files[i]);
    } catch (...) {
        for (const QString& path : written)
            QFile::remove(path);
        throw;
    }
    return written;
}

void setFolderForTesting(const QString& path)
{
    testFolder() = path;
}

} // namespace PhotoLibrary
