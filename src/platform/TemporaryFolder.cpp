#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TemporaryFolder::Refusal;

// Why `path` is no real directory (not a link) owned by this user and closed
// to everyone else; none when it is one.
Refusal refusalOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Refusal::missing;
    if (!S_ISDIR(info.st_mode))
        return Refusal::notAFolder;
    if (info.st_uid != ::getuid())
        return Refusal::anotherUser;
    if ((info.st_mode & 077) != 0)
        return Refusal::openToOthers;
    return Refusal::none;
}

bool isPrivateDirectory(const QString& path)
{
    return refusalOf(path) == Refusal::none;
}

// Creates `path` with mode 0700 unless it exists; then it must be private.
Refusal ensurePrivateDirectory(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return Refusal::missing;
    return refusalOf(path);
}

QString diskDirectory()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
}

// "tavelo" inside $XDG_RUNTIME_DIR, when that is an absolute, private
// folder; else why it is not (with the variable's value).
TemporaryFolder::Check runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {runtime, Refusal::unset};
    if (const Refusal refusal = refusalOf(runtime); refusal != Refusal::none)
        return {runtime, refusal};
    return {QDir(QDir::cleanPath(runtime)).filePath(QStringLiteral("tavelo")), Refusal::none};
}

QString exportsIn(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("Exports"));
}

} // namespace

namespace TemporaryFolder {

std::optional<QString> root()
{
    if (const Check disk = diskCheck(); disk.refusal == Refusal::none)
        return disk.folder;
    return runtime();
}

std::optional<QString> runtime()
{
    const Check check = runtimeCheck();
    if (check.refusal != Refusal::none)
        return std::nullopt;
    return check.folder;
}

Check diskCheck()
{
    const QString disk = diskDirectory();
    return {disk, ensurePrivateDirectory(disk)};
}

Check runtimeCheck()
{
    const Check runtime = runtimeDirectory();
    if (runtime.refusal != Refusal::none)
        return runtime;
    return {runtime.folder, ensurePrivateDirectory(runtime.folder)};
}

std::optional<QString> exports()
{
    const auto base = root();
    if (!base)
        return std::nullopt;
    const QString folder = exportsIn(*base);
    if (ensurePrivateDirectory(folder) != Refusal::none)
        return std::nullopt;
    return folder;
}

std::optional<QString> existingExports()
{
    const QString disk = diskDirectory();
    if (isPrivateDirectory(disk))
        return exportsIn(disk);
    const Check runtime = runtimeDirectory();
    if (runtime.refusal == Refusal::none && isPrivateDirectory(runtime.folder))
        return exportsIn(runtime.folder);
    return std::nullopt;
}

} // namespace TemporaryFolder
