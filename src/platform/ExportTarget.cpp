#include "platform/ExportTarget.h"

#include "imaging/PipelineError.h"

#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// More numbered names than any folder holds; past it something is wrong.
constexpr int lastNumber = 100000;

QStringList graphemes(const QString& text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        parts << text.mid(start, end - start);
        start = end;
    }
    return parts;
}

bool unsafe(const QString& grapheme)
{
    if (grapheme == u"/" || grapheme == u":" || grapheme == u"\\")
        return true;
    for (const QChar c : grapheme) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    // Half of a broken surrogate pair would become an unreadable name on disk.
    return grapheme.size() == 1 && grapheme.front().isSurrogate();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only show here.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Copies all of `from` into `to` and syncs it; 0 or the errno of the failure.
int copyAll(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

} // namespace

namespace ExportTarget {

QString baseName(const QString& photoName)
{
    QStringList parts = graphemes(photoName);
    for (QString& part : parts) {
        if (unsafe(part))
            part = QStringLiteral("_");
    }
    if (parts.size() > maxCharacters)
        parts.resize(maxCharacters);
    if (parts.isEmpty())
        parts << QStringLiteral("Photo");
    if (parts.first().startsWith(u'.'))
        parts.prepend(QStringLiteral("_"));

    QString name;
    qsizetype bytes = 0;
    for (const QString& part : parts) {
        bytes += part.toUtf8().size();
        if (bytes > maxStemBytes)
            break;
        name += part;
    }
    return name;
}

QString candidate(const QString& photoName, bool png, int n)
{
    QString name = baseName(photoName) + QStringLiteral("-framed");
    if (n >= 2)
        name += u'-' + QString::number(n);
    return name + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

QString write(const QString& folder, const QString& photoName, bool png, const QString& source)
{
    const Descriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0)
        throw FileSystemError(source, systemReason(errno));

    const QDir dir(folder);
    for (int n = 1; n <= lastNumber; ++n) {
        const QString path = dir.filePath(candidate(photoName, png, n));
        const QByteArray encoded = QFile::encodeName(path);
        // O_EXCL fails on any existing entry, a dangling symbolic link included.
        Descriptor output(
            ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (output.get() < 0) {
            if (errno == EEXIST)
                continue;
            throw FileSystemError(path, systemReason(errno));
        }
        int error = copyAll(input.get(), output.get());
        if (output.close() != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(encoded.constData());
            throw FileSystemError(path, systemReason(error));
        }
        return path;
    }
    throw FileSystemError(dir.filePath(candidate(photoName, png, lastNumber)), systemReason(EEXIST));
}

} // namespace ExportTarget
