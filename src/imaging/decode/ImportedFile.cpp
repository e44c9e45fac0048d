#include "imaging/decode/ImportedFile.h"

#include "document/LibraryPaths.h"
#include "imaging/base/PipelineError.h"
#include "imaging/decode/PhotoHeader.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>


namespace {

// The source opened for reading when it is a regular file, after following
// a link; a pipe, device or folder is not a photo: unreadable.
RegularFile openSource(const QString& sourcePath)
{
    int error = 0;
    auto file = RegularFile::open(sourcePath, &error);
    if (file)
        return std::move(*file);
    if (error != 0)
        throw FileSystemError::fromErrno(sourcePath, error);
    throw PipelineError(PipelineError::unreadable);
}

// Longer extensions are no image's own: with the UUID they could make a
// name longer than the file system takes.
constexpr qsizetype maxKeptExtensionBytes = 16;

// The extension of the library copy: the source's own when it is short, else
// one named after the format the file's first bytes announce (none when
// they announce no format that is read; the inspection then refuses the
// file).
QString libraryExtension(const QString& sourcePath, const RegularFile& source)
{
    const QString own = QFileInfo(sourcePath).suffix();
    if (QFile::encodeName(own).size() <= maxKeptExtensionBytes)
        return own;
    switch (PhotoHeader::formatOf(source)) {
    case PhotoHeader::Format::jpeg:
        return QStringLiteral("jpg");
    case PhotoHeader::Format::png:
        return QStringLiteral("png");
    case PhotoHeader::Format::tiff:
        return QStringLiteral("tiff");
    case PhotoHeader::Format::webp:
        return QStringLiteral("webp");
    case PhotoHeader::Format::heif:
        return QStringLiteral("heic");
    case PhotoHeader::Format::bmp:
        return QStringLiteral("bmp");
    case PhotoHeader::Format::gif:
        return QStringLiteral("gif");
    case PhotoHeader::Format::other:
        break;
    }
    return {};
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
    const RegularFile opened = openSource(sourcePath);
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.')
                         + libraryExtension(sourcePath, opened);
    const auto destination = LibraryPaths::resolve(name);
    if (!destination)
        throw FileSystemError(sourcePath, QStringLiteral("invalid file name"));
    QFile source;
    if (!opened.openDevice(source))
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
