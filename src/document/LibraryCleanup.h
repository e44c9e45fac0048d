#pragma once

#include <QSet>
#include <QString>

// Deletes library files that nothing refers to any more. Only "library
// names" are ever touched: one plain path component whose stem, less one
// leading "handwriting-" or "collage-", is a UUID. Everything else (the
// session file, files the user put there), directories, symbolic links and
// files whose UUID a set-aside unreadable session ("session.broken-*.json")
// mentions are never deleted.
namespace LibraryCleanup {

bool isLibraryName(const QString& name);

// Names of the folder's regular files (not symbolic links) that are library
// names and that no set-aside session mentions. Empty when the folder cannot
// be listed.
QSet<QString> candidates(const QString& folder);

// Deletes every candidate that is not retained, checking each one again at
// the moment of deletion, and returns the names actually deleted.
QSet<QString> removeUnused(const QSet<QString>& candidates, const QSet<QString>& retaining,
                           const QString& folder);

} // namespace LibraryCleanup
