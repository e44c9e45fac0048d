#include "support/ProcessReads.h"

#include <QFile>

namespace ProcessReads {

std::optional<qint64> calls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return std::nullopt;
}

} // namespace ProcessReads
