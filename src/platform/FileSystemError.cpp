#include "platform/FileSystemError.h"

const char* FileSystemError::what() const noexcept
{
    what_ = (path_ + QStringLiteral(": ") + reason_).toUtf8();
    return what_.constData();
}
