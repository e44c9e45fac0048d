#pragma once

#include <QString>

// Entries that are not plain regular files, made where a photo file is
// expected: what a person (or a stray tool) can leave in the library.
namespace SpecialFiles {

enum class Kind {
    fifo,    // a reader that waits for a writer would wait for good
    folder,
    socket,
    linkOut, // a symbolic link to a real photo outside the library
};

inline constexpr Kind allKinds[] = {Kind::fifo, Kind::folder, Kind::socket, Kind::linkOut};

const char* label(Kind kind);

// Makes `path` as `kind`; the link points at `outsidePhoto`. False on failure.
bool make(const QString& path, Kind kind, const QString& outsidePhoto);

// Gives a reader blocked on the FIFO at `path` an end of file (a test's way
// out when the code under test waits there); nothing for other entries.
void releaseReaders(const QString& path);

} // namespace SpecialFiles
