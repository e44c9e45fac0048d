#pragma once

#include "platform/RegularFile.h"

#include <QString>

#include <optional>

// The library folder: holds "session.json" and every image file the session
// refers to, each by a plain file name.
namespace LibraryPaths {

// <generic data location>/TaveloMac, created on first use. "TaveloMac" is
// the stored name of the library folder that earlier versions wrote, kept on
// purpose so that their sessions keep opening: never rename it.
QString root();

// The absolute path of a library file, or nothing when `name` is not one
// plain path component (empty, ".", "..", containing a separator or NUL).
// Names from the session file and from callers are outside input: they must
// never reach outside the library folder.
std::optional<QString> resolve(const QString& name);

bool isPlainFileName(const QString& name);

// The library file `name` opened for reading: every read of a library file
// goes through here. Nothing when the name is not a plain one or the entry
// is not a regular file of the folder itself (a FIFO, device, socket,
// folder, or a symbolic link wherever it points).
std::optional<RegularFile> open(const QString& name);

// Tests point the library at a temporary folder; an empty path restores the default.
void setRootForTesting(const QString& path);

} // namespace LibraryPaths
