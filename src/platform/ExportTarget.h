#pragma once

#include <QString>

// Where one framed photo goes in the folder the user chose: a name made from
// the photo's name, never overwriting anything that is already there.
namespace ExportTarget {

inline constexpr int maxCharacters = 120; // user-perceived characters
inline constexpr int maxStemBytes = 200;  // UTF-8 bytes before "-framed…", inside Linux's 255

// The photo's name made safe as a file name: "/", ":" and "\" and control
// characters become "_", cut after 120 characters and then to at most 200
// UTF-8 bytes, never inside a character; "Photo" when nothing is left; a
// leading "." (a hidden file) gets "_" in front.
QString baseName(const QString& photoName);

// baseName + "-framed", then "-n" from n = 2, then ".jpg" or ".png".
QString candidate(const QString& photoName, bool png, int n);

// Creates the first free candidate in `folder` exclusively (an existing file,
// folder or symbolic link of that name is never written through, even one
// that appears while we look) and copies `source` into it, synced to disk.
// A failed copy leaves no partial file. Returns the new file's path; throws
// FileSystemError.
QString write(const QString& folder, const QString& photoName, bool png, const QString& source);

} // namespace ExportTarget
