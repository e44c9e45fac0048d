#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A folder or file could not be opened, created, copied or written. Carries
// the path, the system's own reason and, where known, its errno; the message
// a person reads is put in words by the layer that shows it
// (fileSystemErrorDescription).
class FileSystemError : public QException {
public:
    FileSystemError(QString path, QString reason, int code = 0)
        : path_(std::move(path)), reason_(std::move(reason)), code_(code)
    {
    }
    // The failure errno `error` names, with the system's words for it.
    static FileSystemError fromErrno(QString path, int error);

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    // The errno of the failure; 0 when unknown.
    int code() const { return code_; }
    // Writing was refused: no permission, or a read-only file system.
    bool isWriteRefused() const;
    // The disk, or the user's share of it, is full.
    bool isOutOfSpace() const;

    // "path: reason", for logs.
    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    FileSystemError* clone() const override { return new FileSystemError(*this); }

private:
    QString path_;
    QString reason_;
    int code_;
    mutable QByteArray what_;
};
