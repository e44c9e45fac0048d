#include "imaging/ImportedFile.h"

#include "document/LibraryPaths.h"
#include "imaging/PipelineError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

ImportedFile ImportedFile::receive(const QString& sourcePath)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.')
                         + QFileInfo(sourcePath).suffix();
    const auto destination = LibraryPaths::resolve(name);
    if (!destination)
        throw FileSystemError(sourcePath, QStringLiteral("invalid file name"));
    QFile source(sourcePath);
    if (!source.copy(*destination))
        throw FileSystemError(sourcePath, source.errorString());
    return ImportedFile{*destination};
}
