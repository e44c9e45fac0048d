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

QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !isPrivateDirectory(runtime))
        return {};
    return QDir::cleanPath(runtime);
}

QString fallbackDirectory()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
}

QString exportsIn(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("Exports"));
}

} // namespace

namespace TemporaryFolder {

std::optional<QString> root()
{
    const QString runtime = runtimeDirectory();
    if (!runtime.isEmpty())
        return runtime;
    const QString fallback = fallbackDirectory();
    if (!ensurePrivateDirectory(fallback))
        return std::nullopt;
    return fallback;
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
    const QString runtime = runtimeDirectory();
    if (!runtime.isEmpty())
        return exportsIn(runtime);
    const QString fallback = fallbackDirectory();
    if (!isPrivateDirectory(fallback))
        return std::nullopt;
    return exportsIn(fallback);
}

} // namespace TemporaryFolder
