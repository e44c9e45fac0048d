/*
 * Carries out DurableFile::replace. It opens the target's folder once and creates a temporary file
 * in it under an exclusive random name. It writes, fsyncs and closes that file, renames it over
 * the target, then fsyncs the folder. Each failure removes the temporary file and reports through
 * fail.
 */
#include "platform/DurableFile.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills `error` from the current errno and always returns false, so callers can return its result
// directly.
bool fail(QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A new, empty file beside the target, created exclusively so that no other
// file or link of that name is ever opened.
FileDescriptor createTemporary(int folder, const QByteArray& baseName, QByteArray& name)
{
    // Only a name clash (EEXIST) leads to another of up to sixteen random names; any other open
    // failure returns at once with errno set.
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = '.' + baseName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return FileDescriptor(fd);
    }
    return FileDescriptor();
}

} // namespace

namespace DurableFile {

bool replace(const QString& path, QByteArrayView bytes, QString* error)
{
    const QFileInfo info(path);
    const QByteArray baseName = QFile::encodeName(info.fileName());
    const FileDescriptor folder = openFolder(info.absolutePath());
    if (!folder.valid())
        return fail(error, QStringLiteral("cannot open folder ") + info.absolutePath());

    QByteArray temporaryName;
    FileDescriptor file = createTemporary(folder.get(), baseName, temporaryName);
    if (!file.valid())
        return fail(error, QStringLiteral("cannot create a file in ") + info.absolutePath());

    // The chain stops at the first failure, leaving errno to say why; close is checked because it
    // can report a late write error.
    const bool complete = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close();
    if (!complete || ::renameat(folder.get(), temporaryName.constData(), folder.get(), baseName.constData()) != 0) {
        // Saved because close and unlinkat may overwrite errno before fail reads it.
        const int cause = errno;
        file.close();
        ::unlinkat(folder.get(), temporaryName.constData(), 0);
        errno = cause;
        return fail(error, QStringLiteral("cannot write ") + path);
    }
    // The rename itself reaches the disk only with its folder.
    ::fsync(folder.get());
    return true;
}

} // namespace DurableFile
