#pragma once

#include "core/ExportFormat.h"

#include <QString>

// The name of one framed photo in the folder the user chose, made from the
// photo's name (ExportFolder writes it, never over anything already there).
namespace ExportTarget {

inline constexpr int maxCharacters = 120; // user-perceived characters
inline constexpr int maxStemBytes = 200;  // UTF-8 bytes before "-framed…", inside Linux's 255

// The photo's name made safe as a file name: "/", ":" and "\" and control
// characters become "_", cut after 120 characters and then to at most 200
// UTF-8 bytes, never inside a character; "Photo" when nothing is left; a
// leading "." (a hidden file) gets "_" in front.
QString baseName(const QString& photoName);

// baseName + "-framed", then "-n" from n = 2, then the format's suffix.
QString candidate(const QString& photoName, ExportFormat format, int n);

} // namespace ExportTarget
