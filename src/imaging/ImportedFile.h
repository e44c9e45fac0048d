#pragma once

#include <QString>

// An image file received into the library folder under a new UUID name
// (upper-case UUID, a dot, the source's extension unchanged).
struct ImportedFile {
    QString path; // absolute path of the copy inside the library folder

    // Copies `sourcePath` into the library folder. Throws FileSystemError
    // (imaging/PipelineError.h family) when the copy fails.
    static ImportedFile receive(const QString& sourcePath);
};
