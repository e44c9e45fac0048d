#pragma once

#include "document/Session.h"

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <mutex>

// Writes "session.json" into the library folder, one save at a time on its
// own serial executor, and refuses any save numbered lower than the last one
// it accepted, so the file always ends up holding the newest state.
class SessionWriter {
public:
    static SessionWriter& shared();

    SessionWriter();
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Queued on the writer's executor. True when the file was written.
    QFuture<bool> save(const Session& session, int revision);
    // The same on the calling thread; still serialised with queued saves.
    bool saveNow(const Session& session, int revision);

    // A new revision number, higher than every one issued before in this
    // process, so saves are ordered even when several models take turns.
    int issueRevision();

    // The highest revision accepted so far; only grows.
    int latestRevision() const;
    // How many times the file has been written (diagnostics and tests).
    int writeCount() const;

    // Waits until every queued save has finished.
    void waitForIdle();

    // Called on the writing thread just before the file is written.
    void setWriteHookForTesting(std::function<void()> hook);

private:
    // Held for the whole of a save, so saves never overlap.
    std::mutex writeMutex_;
    // Held only to read or change the numbers below: issuing a revision
    // never waits for a file to be written.
    mutable std::mutex stateMutex_;
    std::function<void()> writeHook_;
    int latestRevision_ = 0;
    int issuedRevision_ = 0;
    int writeCount_ = 0;
    QThreadPool pool_;
};
