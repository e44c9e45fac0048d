#pragma once

#include <QString>

// An image file received into the library folder under a new UUID name
// (upper-case UUID, a dot, the source's extension unchanged; an extension
// too long to be an image's own is replaced by its detected format's).
struct ImportedFile {
    QString path; // absolute path of the copy inside the library folder

    // Copies `sourcePath` into the library folder. Throws
    // PipelineError::unreadable when it is not a regular file (after
    // following a link), FileSystemError (platform/FileSystemError.h) when the
    // copy fails; a failed copy leaves nothing behind.
    static ImportedFile receive(const QString& sourcePath);
};
