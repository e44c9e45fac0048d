/*
 * Names, recognises and clears the renders of the temporary Exports folder. folder() holds a
 * shared lock on that folder for as long as the process runs, and cleanUp removes old render files
 * only where it can take the lock exclusively, so a running process keeps its renders.
 * isRenderName accepts both finished names and the hidden temporary names they are written
 * through.
 */
#include "platform/TemporaryRenders.h"

#include "core/ExportFormat.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderLock.h"
#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <mutex>
#include <sys/stat.h>

namespace {

const QString prefix = QStringLiteral("Tavelo-");
const QString temporarySuffix = QStringLiteral(".tmp");

// The last dot must come after the prefix and start a known export extension:
// "Tavelo-1A2B3C4D.jpg" has its dot at 15, past the 7 characters of "Tavelo-".
bool isFinishedRenderName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.startsWith(prefix) && dot >= prefix.size()
           && ExportFormats::fromExtension(QStringView(name).mid(dot + 1)).has_value();
}

// Whether `held` is the folder now at `path` (not one removed since).
bool isFolderAt(const FileDescriptor& held, const QString& path)
{
    struct stat opened {}, current {};
    return held.valid() && ::fstat(held.get(), &opened) == 0
           && ::stat(QFile::encodeName(path).constData(), &current) == 0 && opened.st_dev == current.st_dev
           && opened.st_ino == current.st_ino;
}

} // namespace

namespace TemporaryRenders {

std::optional<QString> folder()
{
    const std::optional<QString> path = TemporaryFolder::exports();
    if (!path)
        return std::nullopt;
    // The held descriptor lasts across calls and is reopened, with a new shared lock, only when
    // the folder now at the path is not the one held, such as after it was removed and made again.
    static std::mutex mutex;
    static FileDescriptor held;
    const std::lock_guard lock(mutex);
    if (!isFolderAt(held, *path)) {
        held = openFolder(*path);
        if (held.valid())
            FolderLock::holdShared(held.get());
    }
    return path;
}

QString newName(ExportFormat format)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8)
           + ExportFormats::suffix(format);
}

bool isRenderName(const QString& name)
{
    if (isFinishedRenderName(name))
        return true;
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(temporarySuffix))
        return false;
    // ".Tavelo-1A2B3C4D.jpg.R.tmp" loses its leading dot and ".tmp" to give
    // "Tavelo-1A2B3C4D.jpg.R", and the part before its last dot must then be a finished render
    // name.
    const QString written = name.mid(1, name.size() - 1 - temporarySuffix.size());
    const qsizetype randomPart = written.lastIndexOf(QLatin1Char('.'));
    return randomPart > 0 && isFinishedRenderName(written.left(randomPart));
}

void removeOlderThan(const QString& folder, const QDateTime& cutOff)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!isRenderName(entry.fileName()) || entry.isSymLink() || !entry.isFile())
            continue;
        const QDateTime modified = entry.lastModified();
        if (modified.isValid() && modified < cutOff)
            QFile::remove(entry.filePath());
    }
}

void cleanUp(std::chrono::seconds settled)
{
    if (const std::optional<QString> exports = TemporaryFolder::existingExports())
        cleanUp(*exports, settled);
}

void cleanUp(const QString& folder, std::chrono::seconds settled)
{
    // Held until the end: a process starting to render meanwhile waits.
    const FileDescriptor opened = openFolder(folder);
    if (!opened.valid())
        return;
    std::chrono::seconds age = settled;
    switch (FolderLock::tryExclusive(opened.get())) {
    case FolderLock::Exclusive::taken:
        break;
    case FolderLock::Exclusive::busy:
        return; // a running Tavelo's renders
    case FolderLock::Exclusive::unsupported:
        // Without locks a running process's renders cannot be told apart, so a settled time of 60
        // seconds becomes 86 400, the 24 hours of abandonedAfter.
        age = std::max<std::chrono::seconds>(age, abandonedAfter);
        break;
    }
    removeOlderThan(folder, QDateTime::currentDateTimeUtc().addSecs(-age.count()));
}

} // namespace TemporaryRenders
