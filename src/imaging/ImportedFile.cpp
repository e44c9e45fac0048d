/*
 * Copies a chosen photo into the library folder under a fresh UUID name that keeps the source's
 * extension. The destination is resolved first, and the source is opened only when it is a regular
 * file. The copy is then created exclusively and filled in 1 MiB chunks, and any partly written
 * copy is deleted before the error propagates.
 */
#include "imaging/ImportedFile.h"

#include "document/LibraryPaths.h"
#include "imaging/PipelineError.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>

namespace {

// The source opened for reading when it is a regular file, after following
// a link; a pipe, device or folder is not a photo: unreadable.
RegularFile openSource(const QString& sourcePath)
{
    int error = 0;
    auto file = RegularFile::open(sourcePath, &error);
    if (file)
        return std::move(*file);
    // A nonzero error is a system failure reported with its message; a zero error with no file
    // means the path is not a regular file, which counts as an unreadable photo.
    if (error != 0)
        throw FileSystemError(sourcePath, QString::fromLocal8Bit(std::strerror(error)));
    throw PipelineError(PipelineError::unreadable);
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
        // A short write, such as on a full disk, counts as a failure just like an error.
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
    const RegularFile opened = openSource(sourcePath);
    QFile source;
    if (!opened.openDevice(source))
        throw FileSystemError(sourcePath, source.errorString());
    QFile copy(*destination);
    // NewOnly makes opening fail instead of overwriting an existing file of the same name.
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
