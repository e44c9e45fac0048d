#pragma once

#include <QString>

#include <optional>

// The library folder: holds "session.json" and every image file the session
// refers to, each by a plain file name.
namespace LibraryPaths {

// <generic data location>/TaveloMac, created on first use.
QString root();

// The absolute path of a library file, or nothing when `name` is not one
// plain path component (empty, ".", "..", containing a separator or NUL).
// Names from the session file and from callers are outside input: they must
// never reach outside the library folder.
std::optional<QString> resolve(const QString& name);

bool isPlainFileName(const QString& name);

// Tests point the library at a temporary folder; an empty path restores the default.
void setRootForTesting(const QString& path);

} // namespace LibraryPaths
