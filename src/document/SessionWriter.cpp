/*
 * Saves the session on a pool of one thread, so queued saves run one at a time in the order they
 * were queued. `saveNow` holds `writeMutex_` for the whole save. It checks the revision against
 * `latestRevision_` under the short-lived `stateMutex_`, then encodes the session, resolves the
 * path and replaces the file. `issueRevision` takes its numbers from the same counters, so each
 * new number stays above any revision already accepted.
 */
#include "document/SessionWriter.h"

#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"
#include "platform/DurableFile.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>


SessionWriter& SessionWriter::shared()
{
    // Built on first use and never deleted, so its destructor, which waits for the pool, never
    // runs at exit. C++ makes this first construction thread-safe.
    static SessionWriter* instance = new SessionWriter();
    return *instance;
}

SessionWriter::SessionWriter()
{
    // An expiry timeout of -1 keeps the single thread alive while idle instead of retiring it.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SessionWriter::~SessionWriter()
{
    pool_.waitForDone();
}

QFuture<bool> SessionWriter::save(const Session& session, int revision)
{
    // The lambda holds its own copy of the session, so the caller may change its copy while the
    // save waits in the queue.
    return QtConcurrent::run(&pool_, [this, session, revision] { return saveNow(session, revision); });
}

bool SessionWriter::saveNow(const Session& session, int revision)
{
    std::lock_guard writing(writeMutex_);
    std::function<void()> hook;
    {
        std::lock_guard lock(stateMutex_);
        // An equal revision passes. For example, with 5 accepted, revision 5 is written again and
        // revision 4 returns false without touching the file.
        if (latestRevision_ > revision)
            return false;
        // Raised before encoding: a save that fails still makes older ones stale.
        latestRevision_ = revision;
        hook = writeHook_;
    }
    // Any failure from here on returns false, but `latestRevision_` keeps the raised value.
    const std::optional<QByteArray> bytes = DocumentJson::encodeSession(session);
    if (!bytes)
        return false;
    const std::optional<QString> path = LibraryPaths::resolve(QStringLiteral("session.json"));
    if (!path)
        return false;
    // Runs outside `stateMutex_` but inside `writeMutex_`, so issuing revisions can go on while
    // the hook blocks.
    if (hook)
        hook();
    if (!DurableFile::replace(*path, *bytes))
        return false;
    std::lock_guard lock(stateMutex_);
    ++writeCount_;
    return true;
}

int SessionWriter::issueRevision()
{
    std::lock_guard lock(stateMutex_);
    // Counts on from whichever is higher. For example, with 3 issued and 7 accepted through a
    // direct `saveNow`, the next number is 8.
    issuedRevision_ = std::max(issuedRevision_, latestRevision_) + 1;
    return issuedRevision_;
}

int SessionWriter::latestRevision() const
{
    std::lock_guard lock(stateMutex_);
    return latestRevision_;
}

int SessionWriter::writeCount() const
{
    std::lock_guard lock(stateMutex_);
    return writeCount_;
}

void SessionWriter::waitForIdle()
{
    pool_.waitForDone();
}

void SessionWriter::setWriteHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(stateMutex_);
    writeHook_ = std::move(hook);
}
