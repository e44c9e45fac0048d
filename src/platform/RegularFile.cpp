/*
 * Opens files for reading without blocking, checks on the opened descriptor that it is a regular
 * file, and from then on reads only through that descriptor: by offset with pread, through a QFile
 * opened on it, or as a read-only mapping. open, openIn and openAt all end in checked, which puts
 * the descriptor in a shared holder so that copies use the same one.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Opened without waiting: O_NONBLOCK makes opening a FIFO return at once.
constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

RegularFile::Mapping::~Mapping()
{
    ::munmap(const_cast<uchar*>(data_), size_t(size_));
}

// A negative fd means the open itself failed, so its errno is passed on; a descriptor that fstat
// cannot describe, or that is not a regular file, reports 0 instead.
std::optional<RegularFile> RegularFile::checked(int fd, int* openError)
{
    if (fd < 0) {
        if (openError)
            *openError = errno;
        return std::nullopt;
    }
    RegularFile file;
    file.descriptor_ = std::make_shared<const FileDescriptor>(fd);
    if (::fstat(fd, &file.status_) != 0 || !S_ISREG(file.status_.st_mode)) {
        if (openError)
            *openError = 0;
        return std::nullopt;
    }
    // Reads of a regular file never wait anyway; the flag goes so that a
    // reader given the descriptor sees an ordinary blocking file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::optional<RegularFile> RegularFile::open(const QString& path, int* openError)
{
    return checked(::open(QFile::encodeName(path).constData(), openFlags), openError);
}

std::optional<RegularFile> RegularFile::openIn(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(u'\0')))
        return std::nullopt;
    return openAt(AT_FDCWD, QFile::encodeName(QDir(folder).filePath(name)));
}

std::optional<RegularFile> RegularFile::openAt(int folder, const QByteArray& name)
{
    // O_NOFOLLOW refuses a link in the last component, the only one a plain name has.
    return checked(::openat(folder, name.constData(), openFlags | O_NOFOLLOW), nullptr);
}

// pread leaves the shared file position alone, so reads at different offsets do not disturb each
// other or an opened device. A call cut short by a signal is retried; end of file (0) or an error
// stops with what was read, so asking for 10 bytes with 4 left returns 4, and a negative offset
// returns 0.
qint64 RegularFile::read(qint64 offset, char* into, qint64 count) const
{
    qint64 done = 0;
    while (offset >= 0 && done < count) {
        const ssize_t n = ::pread(descriptor(), into + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QByteArray RegularFile::read(qint64 offset, qint64 count) const
{
    QByteArray bytes;
    if (count <= 0)
        return bytes;
    bytes.resize(qsizetype(count));
    bytes.truncate(qsizetype(read(offset, bytes.data(), count)));
    return bytes;
}

bool RegularFile::openDevice(QFile& device) const
{
    return ::lseek(descriptor(), 0, SEEK_SET) == 0
           && device.open(descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
}

std::shared_ptr<const RegularFile::Mapping> RegularFile::map() const
{
    if (size() <= 0)
        return nullptr;
    void* data = ::mmap(nullptr, size_t(size()), PROT_READ, MAP_SHARED, descriptor(), 0);
    if (data == MAP_FAILED)
        return nullptr;
    return std::make_shared<const Mapping>(static_cast<const uchar*>(data), size());
}
