#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <sys/stat.h>

class QFile;

// A regular file opened for reading. Opening never waits (a FIFO without a
// writer would block for good) and the kind is checked on the descriptor
// that was opened, so nothing swapped in meanwhile is read: a FIFO, device,
// socket or folder never becomes a RegularFile. Readers read from this
// descriptor, never by path again. Copies share the one descriptor.
class RegularFile {
public:
    // The file at `path`, following symbolic links (a file the person chose).
    // On failure `openError` (when given) is the errno of the open, or 0 when
    // something was opened that is not a regular file.
    static std::optional<RegularFile> open(const QString& path, int* openError = nullptr);

    // The entry `name` (one plain name) of `folder`, never through a
    // symbolic link: a link there, wherever it points, is not opened.
    static std::optional<RegularFile> openIn(const QString& folder, const QString& name);
    // The same in an opened folder; `name` is one plain name.
    static std::optional<RegularFile> openAt(int folder, const QByteArray& name);

    int descriptor() const { return descriptor_->get(); }
    qint64 size() const { return qint64(status_.st_size); }
    // The file's identity and change times, taken when it was opened.
    const struct stat& status() const { return status_; }

    // Up to `count` bytes from `offset`; fewer at the end of the file or on an error.
    QByteArray read(qint64 offset, qint64 count) const;
    qint64 read(qint64 offset, char* into, qint64 count) const; // the number of bytes read
    QByteArray readAll() const { return read(0, size()); }

    // Opens `device` on the descriptor from the file's start, for Qt's
    // readers. The descriptor's position is shared: one device at a time.
    bool openDevice(QFile& device) const;

    // The whole file mapped read-only, for readers that want memory; it
    // stays mapped as long as the returned object lives.
    class Mapping {
    public:
        Mapping(const uchar* data, qint64 size) : data_(data), size_(size) {}
        ~Mapping();
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;
        const uchar* data() const { return data_; }
        qint64 size() const { return size_; }

    private:
        const uchar* data_;
        qint64 size_;
    };
    // Nothing for an empty file or when mapping fails.
    std::shared_ptr<const Mapping> map() const;

private:
    static std::optional<RegularFile> checked(int fd, int* openError);

    std::shared_ptr<const FileDescriptor> descriptor_;
    struct stat status_ {};
};
