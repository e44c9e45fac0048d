#pragma once

#include <QString>
#include <QStringList>

// Command-line helpers shared by tavelo-bench commands.
namespace BenchArgs {

// The value after `--name`, or `fallback`.
QString option(const QStringList& args, const QString& name, const QString& fallback = {});

// Arguments that are neither options nor option values; `flags` take no value.
QStringList positional(const QStringList& args, const QStringList& flags);

// A line of /proc/self/status in MB ("VmHWM:" peak, "VmRSS:" current); -1 when unknown.
double statusMB(const char* key);

// The read calls the process has made so far (/proc/self/io); -1 when unknown.
qint64 readCalls();

// The middle of `values` (the mean of the two middle ones for an even count).
double median(QList<double> values);

} // namespace BenchArgs
