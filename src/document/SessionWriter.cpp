#include "document/SessionWriter.h"

#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"

#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes a temporary file and renames it over the old one, so a
    // reader never sees a partly written session.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

SessionWriter& SessionWriter::shared()
{
    static SessionWriter* instance = new SessionWriter();
    return *instance;
}

SessionWriter::SessionWriter()
{
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SessionWriter::~SessionWriter()
{
    pool_.waitForDone();
}

QFuture<bool> SessionWriter::save(const Session& session, int revision)
{
    return QtConcurrent::run(&pool_, [this, session, revision] { return saveNow(session, revision); });
}

bool SessionWriter::saveNow(const Session& session, int revision)
{
    std::lock_guard lock(mutex_);
    if (latestRevision_ > revision)
        return false;
    // Raised before encoding: a save that fails still makes older ones stale.
    latestRevision_ = revision;
    const std::optional<QByteArray> bytes = DocumentJson::encodeSession(session);
    if (!bytes)
        return false;
    const std::optional<QString> path = LibraryPaths::resolve(QStringLiteral("session.json"));
    if (!path || !writeAtomically(*path, *bytes))
        return false;
    ++writeCount_;
    return true;
}

int SessionWriter::issueRevision()
{
    std::lock_guard lock(mutex_);
    issuedRevision_ = std::max(issuedRevision_, latestRevision_) + 1;
    return issuedRevision_;
}

int SessionWriter::latestRevision() const
{
    std::lock_guard lock(mutex_);
    return latestRevision_;
}

int SessionWriter::writeCount() const
{
    std::lock_guard lock(mutex_);
    return writeCount_;
}

void SessionWriter::waitForIdle()
{
    pool_.waitForDone();
}
