/*
 * Wraps flock on an open folder descriptor: a shared hold retried briefly, and an exclusive try
 * made once.
 */
#include "platform/FolderLock.h"

#include <QThread>

#include <cerrno>
#include <sys/file.h>

namespace FolderLock {

void holdShared(int folder)
{
    // Up to 20 tries, 50 ms apart: about a second. Any error other than EWOULDBLOCK ends the wait
    // at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(folder, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return;
        QThread::msleep(50);
    }
}

Exclusive tryExclusive(int folder)
{
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
        return Exclusive::taken;
    return errno == EWOULDBLOCK ? Exclusive::busy : Exclusive::unsupported;
}

} // namespace FolderLock
