#pragma once

#include <chrono>

// The advisory lock by which a folder is marked as in use: whoever writes
// files of ours there holds it shared for as long as its descriptor of the
// folder is open, and a clean-up takes it exclusively, so that it never
// removes what a running process is still writing or showing.
namespace FolderLock {

// Marks the opened folder `folder` as in use. A clean-up holding it gives
// way at once, so the wait is short; without lock support (or after about a
// second) the caller goes ahead all the same.
void holdShared(int folder);

enum class Exclusive {
    taken,       // nobody else holds the folder
    busy,        // a running process holds it
    unsupported, // the file system keeps no locks: go by age alone
};

// Where the file system keeps no locks a clean-up goes by age alone: no
// file of a running export stays untouched this long.
inline constexpr std::chrono::hours unlockedAge{1};

// Tries, without waiting, to take the folder for a clean-up; the lock goes
// with the descriptor.
Exclusive tryExclusive(int folder);

} // namespace FolderLock
