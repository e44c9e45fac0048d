#include "document/LibraryCleanup.h"

#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

const QString handwritingPrefix = QStringLiteral("handwriting-");

// A regular file that is not a symbolic link, judged without following links.
bool isPlainRegularFile(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode);
}

bool isDeletable(const QString& name, const QDir& folder)
{
    return LibraryCleanup::isLibraryName(name) && isPlainRegularFile(folder.filePath(name));
}

} // namespace

namespace LibraryCleanup {

bool isLibraryName(const QString& name)
{
    if (!LibraryPaths::isPlainFileName(name))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    if (stem.startsWith(handwritingPrefix))
        stem.remove(0, handwritingPrefix.size());
    return DocumentJson::parseUuid(stem).has_value();
}

QSet<QString> candidates(const QString& folder)
{
    const QDir dir(folder);
    QSet<QString> names;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (isDeletable(name, dir))
            names.insert(name);
    }
    return names;
}

QSet<QString> removeUnused(const QSet<QString>& candidates, const QSet<QString>& retaining,
                           const QString& folder)
{
    const QDir dir(folder);
    QSet<QString> removed;
    for (const QString& name : candidates) {
        if (retaining.contains(name) || !isDeletable(name, dir))
            continue;
        if (QFile::remove(dir.filePath(name)))
            removed.insert(name);
    }
    return removed;
}

} // namespace LibraryCleanup
