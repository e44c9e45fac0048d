#pragma once

#include "platform/FileSystemError.h"

#include <QByteArray>
#include <QException>
#include <QString>

// The image pipeline's failures, each with a message in the interface language.
class PipelineError : public QException {
public:
    enum Kind { unreadable, tooLarge, write, fileSize };

    explicit PipelineError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // The message in the current interface language.
    QString errorDescription() const;

    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    PipelineError* clone() const override { return new PipelineError(*this); }

    friend bool operator==(const PipelineError& a, const PipelineError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
    mutable QByteArray what_;
};

// The message for a failed file operation in the current interface
// language, with the system's reason (a full disk in words of ours).
QString fileSystemErrorDescription(const FileSystemError& error);

// The caller cancelled the operation; nothing was written.
class PipelineCancelled : public QException {
public:
    const char* what() const noexcept override { return "cancelled"; }
    void raise() const override { throw *this; }
    PipelineCancelled* clone() const override { return new PipelineCancelled(*this); }
};
