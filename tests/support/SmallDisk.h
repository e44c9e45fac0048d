#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A small RAM file system (tmpfs) mounted for the life of the object, so a
// test can run out of disk space. Mounting needs root; tests skip otherwise.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why mounting failed, for the skip message.
    QString failure() const { return failure_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Writes a filler file until the disk is full, then gives `room` bytes
    // of it back.
    void fill(qint64 room = 0) const;
    // Remounts the disk read-only or writable again: nothing on it can then
    // be created, renamed or removed. True when the remount took.
    bool setReadOnly(bool readOnly) const;

private:
    QTemporaryDir dir_;
    QByteArray options_;
    bool mounted_ = false;
    QString failure_;
};

// Skips the current test unless `disk` is mounted.
#define SKIP_UNLESS_MOUNTED(disk)                                                                                      \
    if (!(disk).mounted())                                                                                             \
    GTEST_SKIP() << "needs a small tmpfs, which only root can mount here: " << (disk).failure().toStdString()
