#pragma once

#include <QString>

#include <optional>

// The per-user temporary folder of the program: QDir::tempPath() +
// "/tavelo-<uid>" (on disk: a batch of large exports must not fill a RAM-backed
// folder), else "tavelo" inside a safe $XDG_RUNTIME_DIR. Never a shared,
// world-writable place: the folder must be a real directory owned by this
// user with no access for anyone else (created so when missing).
namespace TemporaryFolder {

// Nothing when no safe folder can be had.
std::optional<QString> root();

// "tavelo" inside a safe $XDG_RUNTIME_DIR (the session's own folder, kept in
// memory and gone at log-out), created when missing; nothing when the
// variable is unset or names a folder that is not this user's alone.
std::optional<QString> runtime();

// "Exports" inside root(), created when missing; nothing when it cannot be
// created or is not private.
std::optional<QString> exports();

// Where "Exports" is, without creating anything; nothing when no safe root
// exists yet. For best-effort readers such as the stale-file sweep.
std::optional<QString> existingExports();

} // namespace TemporaryFolder
