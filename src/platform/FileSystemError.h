#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A folder or file could not be opened, created, copied or written. Carries
// the path and the system's own reason; the message a person reads is put
// in words by the layer that shows it (fileSystemErrorDescription).
class FileSystemError : public QException {
public:
    FileSystemError(QString path, QString reason) : path_(std::move(path)), reason_(std::move(reason)) {}

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

    // "path: reason", for logs.
    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    FileSystemError* clone() const override { return new FileSystemError(*this); }

private:
    QString path_;
    QString reason_;
    mutable QByteArray what_;
};
