/*
 * Helpers for the bench commands: option and positional read a flat argument list in which each
 * "--" argument not listed as a flag takes the next one as its value, statusMB and readCalls read
 * Linux /proc figures of this process, and median summarises repeated timings.
 */
#include "BenchArgs.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace BenchArgs {

QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

QStringList positional(const QStringList& args, const QStringList& flags)
{
    QStringList result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (flags.contains(args[i]))
            continue;
        // Any other "--" argument takes the next one as its value, so {"--out", "a.png", "p.jpg"}
        // gives {"p.jpg"}.
        if (args[i].startsWith(QLatin1String("--"))) {
            ++i;
            continue;
        }
        result << args[i];
    }
    return result;
}

double statusMB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

qint64 readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace BenchArgs
