#include "support/SmallDisk.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

SmallDisk::SmallDisk(qint64 bytes)
{
    if (::getuid() != 0) {
        failure_ = QStringLiteral("not running as root");
        return;
    }
    options_ = "size=" + QByteArray::number(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options_.constData()) == 0;
    if (!mounted_)
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill(qint64 room) const
{
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 'x');
    for (size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    if (room > 0) {
        // Should it fail, the test that asked for room finds none.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        [[maybe_unused]] const int truncated = ::ftruncate(fd, std::max<off_t>(size - room, 0));
    }
    ::close(fd);
}

bool SmallDisk::setReadOnly(bool readOnly) const
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return mounted_ &&
           ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", flags, options_.constData()) == 0;
}
