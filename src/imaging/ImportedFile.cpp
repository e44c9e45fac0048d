#include "imaging/ImportedFile.h"

#include "document/LibraryPaths.h"
#include "imaging/PipelineError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the source for reading when it is a regular file, after following a
// link. Opening never waits (a FIFO without a writer would block forever),
// and the check is made on what was opened, so nothing swapped in between
// is read. A pipe, device or folder is not a photo: unreadable.
int openRegularFile(const QString& sourcePath)
{
    const int fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError(sourcePath, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw PipelineError(PipelineError::unreadable);
    }
    return fd;
}

void copyAll(QFile& source, const QString& sourcePath, QFile& destination)
{
    constexpr qint64 chunk = 1 << 20;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), chunk);
        if (read < 0)
            throw FileSystemError(sourcePath, source.errorString());
        if (read == 0)
            break;
        if (destination.write(buffer.constData(), read) != read)
            throw FileSystemError(destination.fileName(), destination.errorString());
    }
    if (!destination.flush())
        throw FileSystemError(destination.fileName(), destination.errorString());
}

} // namespace

ImportedFile ImportedFile::receive(const QString& sourcePath)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.')
                         + QFileInfo(sourcePath).suffix();
    const auto destination = LibraryPaths::resolve(name);
    if (!destination)
        throw FileSystemError(sourcePath, QStringLiteral("invalid file name"));
    QFile source;
    if (!source.open(openRegularFile(sourcePath), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw FileSystemError(sourcePath, source.errorString());
    QFile copy(*destination);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FileSystemError(*destination, copy.errorString());
    try {
        copyAll(source, sourcePath, copy);
    } catch (...) {
        copy.remove();
        throw;
    }
    return ImportedFile{*destination};
}
