#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace SpecialFiles {

const char* label(Kind kind)
{
    switch (kind) {
    case Kind::fifo:
        return "fifo";
    case Kind::folder:
        return "folder";
    case Kind::socket:
        return "socket";
    case Kind::linkOut:
        return "linkOut";
    }
    return "?";
}

bool make(const QString& path, Kind kind, const QString& outsidePhoto)
{
    const QByteArray encoded = QFile::encodeName(path);
    switch (kind) {
    case Kind::fifo:
        return ::mkfifo(encoded.constData(), 0600) == 0;
    case Kind::folder:
        return QDir().mkdir(path);
    case Kind::socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (encoded.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket file stays when its descriptor closes.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case Kind::linkOut:
        return ::symlink(QFile::encodeName(outsidePhoto).constData(), encoded.constData()) == 0;
    }
    return false;
}

void releaseReaders(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    // Opening the writing end without waiting succeeds only while a reader
    // is there; closing it at once ends that reader's read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

} // namespace SpecialFiles
