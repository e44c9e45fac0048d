/*
 * Deletes the owned files on clear and in the destructor. Only the first object created in a
 * process sweeps old renders, guarded by a mutex and a flag.
 */
#include "platform/ExportFileLifetime.h"

#include "platform/TemporaryFolder.h"
#include "platform/TemporaryRenders.h"

#include <QFile>

#include <mutex>

namespace {

std::mutex sweepMutex;
bool swept = false;

void removeAll(const QStringList& files)
{
    for (const QString& file : files)
        QFile::remove(file);
}

} // namespace

ExportFileLifetime::ExportFileLifetime()
{
    std::lock_guard lock(sweepMutex);
    if (swept)
        return;
    // Set before sweeping, so a process without an export folder never tries again.
    swept = true;
    if (const auto folder = TemporaryFolder::existingExports())
        sweep(*folder, QDateTime::currentDateTimeUtc());
}

ExportFileLifetime::~ExportFileLifetime()
{
    removeAll(files);
}

void ExportFileLifetime::clear()
{
    removeAll(files);
    files.clear();
}

void ExportFileLifetime::sweep(const QString& folder, const QDateTime& now)
{
    TemporaryRenders::removeOlderThan(folder, now.addSecs(-std::chrono::seconds(TemporaryRenders::abandonedAfter).count()));
}

void ExportFileLifetime::resetSweepForTesting()
{
    std::lock_guard lock(sweepMutex);
    swept = false;
}
