/*
 * Turns an errno into the system's text, formats "path: reason" for logs, and sorts errno codes
 * into refused writes and full disks.
 */
#include "platform/FileSystemError.h"

#include <cerrno>
#include <cstring>

FileSystemError FileSystemError::fromErrno(QString path, int error)
{
    return FileSystemError(std::move(path), QString::fromLocal8Bit(std::strerror(error)), error);
}

const char* FileSystemError::what() const noexcept
{
    // Kept in a member, so the returned pointer stays valid after the call, until the next what().
    what_ = (path_ + QStringLiteral(": ") + reason_).toUtf8();
    return what_.constData();
}

bool FileSystemError::isWriteRefused() const
{
    return code_ == EACCES || code_ == EPERM || code_ == EROFS;
}

bool FileSystemError::isOutOfSpace() const
{
    return code_ == ENOSPC || code_ == EDQUOT;
}
