#pragma once

#include <QByteArrayView>
#include <QString>

// Replaces a file so that it either holds all of the new bytes or keeps its
// old content: the bytes go to a temporary file in the same folder, every
// write and the flush to disk are checked (a full disk is seen here, not
// after the fact), and only then is the temporary file renamed over `path`.
// A symbolic link at `path` is replaced by the file, never written through.
namespace DurableFile {

// True when `path` now holds `bytes`. On failure nothing is left behind,
// the old file is untouched and `error` (when given) says why.
bool replace(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace DurableFile
