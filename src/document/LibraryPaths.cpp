/*
 * Locates the library folder and turns outside file names into paths or opened files inside it.
 * root() gives the test folder while one is set, otherwise a default folder worked out once;
 * resolve and open reject any name that is not one plain component before touching the disk.
 */
#include "document/LibraryPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex rootMutex;
QString testRoot;

QString defaultRoot()
{
    // C++ runs this initialiser once, even with concurrent first callers, so the folder is created
    // at most once per run.
    static const QString path = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString folder = QDir(base).filePath(QStringLiteral("TaveloMac"));
        QDir().mkpath(folder); // a failure shows up later as unreadable or unwritable files
        return folder;
    }();
    return path;
}

} // namespace

namespace LibraryPaths {

QString root()
{
    {
        std::lock_guard lock(rootMutex);
        // An empty test root means none is set.
        if (!testRoot.isEmpty())
            return testRoot;
    }
    return defaultRoot();
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

std::optional<QString> resolve(const QString& name)
{
    if (!isPlainFileName(name))
        return std::nullopt;
    return QDir(root()).filePath(name);
}

std::optional<RegularFile> open(const QString& name)
{
    if (!isPlainFileName(name))
        return std::nullopt;
    return RegularFile::openIn(root(), name);
}

void setRootForTesting(const QString& path)
{
    std::lock_guard lock(rootMutex);
    testRoot = path;
    // An empty path only clears the override and creates nothing.
    if (!path.isEmpty())
        QDir().mkpath(path);
}

} // namespace LibraryPaths
