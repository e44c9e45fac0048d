#pragma once

#include <QString>

#include <optional>

// The per-user temporary folder of the program: QDir::tempPath() +
// "/tavelo-<uid>" (on disk: a batch of large exports must not fill a RAM-backed
// folder), else "tavelo" inside a safe $XDG_RUNTIME_DIR. Never a shared,
// world-writable place: the folder must be a real directory owned by this
// user with no access for anyone else (created so when missing).
namespace TemporaryFolder {

// Why a folder is not used.
enum class Refusal {
    none,
    unset,        // $XDG_RUNTIME_DIR is not set, or not to an absolute path
    missing,      // it does not exist and cannot be created
    notAFolder,   // a file or a link is in its place
    anotherUser,  // another user owns it
    openToOthers, // other users may enter it
};

// A folder the program would use, and why it does not; `folder` is the
// variable's value where $XDG_RUNTIME_DIR is refused.
struct Check {
    QString folder;
    Refusal refusal = Refusal::none;
};

// Nothing when no safe folder can be had.
std::optional<QString> root();

// "tavelo" inside a safe $XDG_RUNTIME_DIR (the session's own folder, kept in
// memory and gone at log-out), created when missing; nothing when the
// variable is unset or names a folder that is not this user's alone.
std::optional<QString> runtime();

// The two checks behind runtime() and the disk folder of root(), for
// telling the person why neither can be had. Each creates its folder when
// missing, as those do.
Check diskCheck();
Check runtimeCheck();

// "Exports" inside root(), created when missing; nothing when it cannot be
// created or is not private.
std::optional<QString> exports();

// Where "Exports" is, without creating anything; nothing when no safe root
// exists yet. For best-effort readers such as the stale-file sweep.
std::optional<QString> existingExports();

} // namespace TemporaryFolder
