#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real directory (not a link), owned by this user, closed to everyone else.
bool isPrivateDirectory(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Creates `path` with mode 0700 unless it exists; then it must be private.
bool ensurePrivateDirectory(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateDirectory(path);
}

QString diskDirectory()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
}

// "tavelo" inside $XDG_RUNTIME_DIR, when that is an absolute, private folder.
QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !isPrivateDirectory(runtime))
        return {};
    return QDir(QDir::cleanPath(runtime)).filePath(QStringLiteral("tavelo"));
}

QString exportsIn(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("Exports"));
}

} // namespace

namespace TemporaryFolder {

std::optional<QString> root()
{
    const QString disk = diskDirectory();
    if (ensurePrivateDirectory(disk))
        return disk;
    return runtime();
}

std::optional<QString> runtime()
{
    const QString folder = runtimeDirectory();
    if (folder.isEmpty() || !ensurePrivateDirectory(folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> exports()
{
    const auto base = root();
    if (!base)
        return std::nullopt;
    const QString folder = exportsIn(*base);
    if (!ensurePrivateDirectory(folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> existingExports()
{
    const QString disk = diskDirectory();
    if (isPrivateDirectory(disk))
        return exportsIn(disk);
    const QString runtime = runtimeDirectory();
    if (!runtime.isEmpty() && isPrivateDirectory(runtime))
        return exportsIn(runtime);
    return std::nullopt;
}

} // namespace TemporaryFolder
