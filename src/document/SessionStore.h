#pragma once

#include "document/Session.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// What a session store asks of the model whose state it keeps.
struct SessionStoreHooks {
    // The state to write, as it stands now.
    std::function<Session()> session;
    // Every library file still referred to, undo history and saved styles
    // included: nothing in it is ever deleted.
    std::function<QSet<QString>()> retainedFiles;
    // A notice for the user (an unreadable session, a failed save).
    std::function<void(const QString&)> notify;
};

// A window's "session.json": reads and repairs it at the start, sets an
// unreadable one aside, writes the model's state (debounced, or at once)
// through the shared writer, and once a save is on disk deletes the library
// files nothing refers to any more. Lives on the GUI thread.
class SessionStore {
public:
    enum class State {
        // Built without a session: nothing is ever read, saved or deleted.
        off,
        // No session file at the start: library files nothing named were
        // deleted, and the first save creates it.
        fresh,
        // The session file was read and repaired.
        restored,
        // The session file could not be read and is still where a save
        // would write: each save first tries to set it aside, and writes
        // nothing while it cannot. No file it may name is deleted.
        brokenInPlace,
        // The unreadable file was kept under another name: saves go ahead,
        // but no file it may name is deleted in this run.
        brokenSetAside,
    };

    // With `enabled` false the store stays `off`. What `hooks` reach must
    // outlive the store. An enabled store also writes a pending save when
    // the application is about to quit.
    SessionStore(bool enabled, std::chrono::milliseconds saveDelay, SessionStoreHooks hooks);
    // Writes a pending save before going.
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    State state() const;

    // Reads "session.json" and returns it repaired (see `repaired`), or
    // nothing: when the store is off; at a first start (then the library
    // files nothing names are deleted); or when the file cannot be read (then
    // it is set aside where possible and the user is told).
    std::optional<Session> open();

    // Hands the model's current state to the writer, after the save delay
    // when `debounce` (a later call replaces it), else at once.
    void scheduleSave(bool debounce);
    // Writes any pending save synchronously and handles its outcome.
    void flush();

    // A stored session made safe to use: photos whose files are missing and
    // names reaching outside the library are dropped, repeated ids renewed,
    // settings normalised, sizes that are no pixel size set to 0 x 0, and
    // the selection and last style pointed at photos that are still there.
    static Session repaired(Session stored);

private:
    struct PendingSave {
        Session session;
        int revision = 0;
    };

    bool cleanupAllowed() const;
    void keepBrokenSession();
    void firePendingSave();
    void dispatchSave(const PendingSave& save);
    void completeSave(const QFuture<bool>& done, int revision);
    void finishSave(bool written, int revision);

    State state_;
    SessionStoreHooks hooks_;
    // Finished saves report to it: none does once the store is gone.
    QObject context_;
    QTimer saveTimer_;
    std::chrono::milliseconds saveDelay_;
    std::optional<PendingSave> pendingSave_;
    // The newest save issued; an older one finishing changes nothing.
    int saveRevision_ = 0;
    QSet<QString> cleanupCandidates_;
    // The latest save handed to the writer, and whether its outcome was handled.
    QFuture<bool> saveInFlight_;
    int saveInFlightRevision_ = 0;
    bool saveInFlightHandled_ = true;
};
