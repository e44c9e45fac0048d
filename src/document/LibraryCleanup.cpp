#include "document/LibraryCleanup.h"

#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// One of these may lead the UUID of a library name (only one is removed).
const QString namePrefixes[] = {QStringLiteral("handwriting-"), QStringLiteral("collage-")};

// A regular file that is not a symbolic link, judged without following links.
bool isPlainRegularFile(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode);
}

// The UUID a library name is built on.
std::optional<QUuid> libraryNameUuid(const QString& name)
{
    if (!LibraryPaths::isPlainFileName(name))
        return std::nullopt;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    for (const QString& prefix : namePrefixes) {
        if (stem.startsWith(prefix)) {
            stem.remove(0, prefix.size());
            break;
        }
    }
    return DocumentJson::parseUuid(stem);
}

// Every UUID written in a session file that was set aside as unreadable.
// Such a file is the person's work in a form that cannot be decoded, so the
// names it holds are found as text: any file built on one of its UUIDs is
// kept for as long as the file is there. None when a set-aside file cannot
// be read at all (a link, no permission) or is larger than any session
// (reading it would cost the memory and time its size was set aside to
// spare): what it names is unknown, so nothing may be deleted while it is there.
std::optional<QSet<QUuid>> uuidsOfSetAsideSessions(const QDir& folder)
{
    static const QRegularExpression uuid(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    QSet<QUuid> found;
    const QStringList sessions = folder.entryList({QStringLiteral("session.broken-*.json")},
                                                  QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : sessions) {
        // Only a regular file is read, never a FIFO (it would block the
        // clean-up for good). A link is followed: a session file kept
        // elsewhere through a link is set aside as that link, and the
        // photos it names are the person's all the same.
        const std::optional<RegularFile> file = RegularFile::open(folder.filePath(name));
        if (!file || file->size() > DocumentJson::maxSessionBytes)
            return std::nullopt;
        const QString text = QString::fromLatin1(file->readAll());
        for (auto match = uuid.globalMatch(text); match.hasNext();) {
            if (const std::optional<QUuid> id = DocumentJson::parseUuid(match.next().captured()))
                found.insert(*id);
        }
    }
    return found;
}

// A library file that may be deleted now: a library name, not built on a
// UUID that a set-aside session names, and a regular file of the folder.
bool isDeletable(const QString& name, const QDir& folder, const std::optional<QSet<QUuid>>& keptBySetAside)
{
    const std::optional<QUuid> id = libraryNameUuid(name);
    return id && keptBySetAside && !keptBySetAside->contains(*id) && isPlainRegularFile(folder.filePath(name));
}

} // namespace

namespace LibraryCleanup {

bool isLibraryName(const QString& name)
{
    return libraryNameUuid(name).has_value();
}

QSet<QString> candidates(const QString& folder)
{
    const QDir dir(folder);
    const std::optional<QSet<QUuid>> keptBySetAside = uuidsOfSetAsideSessions(dir);
    QSet<QString> names;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (isDeletable(name, dir, keptBySetAside))
            names.insert(name);
    }
    return names;
}

QSet<QString> removeUnused(const QSet<QString>& candidates, const QSet<QString>& retaining,
                           const QString& folder)
{
    const QDir dir(folder);
    QSet<QString> removed;
    const QSet<QString> unused = QSet<QString>(candidates).subtract(retaining);
    if (unused.isEmpty())
        return removed;
    const std::optional<QSet<QUuid>> keptBySetAside = uuidsOfSetAsideSessions(dir);
    for (const QString& name : unused) {
        if (isDeletable(name, dir, keptBySetAside) && QFile::remove(dir.filePath(name)))
            removed.insert(name);
    }
    return removed;
}

} // namespace LibraryCleanup
