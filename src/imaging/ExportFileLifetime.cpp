/*
 * Deletes exported image files: those recorded in `files` when the object is cleared or destroyed.
 * On the first construction in the process, it also removes every export-named file in the
 * existing exports folder that was last modified more than a day ago. A mutex and flag shared by
 * all instances make that sweep run once, even if no folder exists yet. Tests reset the flag to
 * sweep again.
 */
#include "imaging/ExportFileLifetime.h"

#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex sweepMutex;
bool swept = false;

// One day in seconds. A file modified exactly at the cut-off is kept, since the test is strictly
// older.
constexpr qint64 staleAfterSeconds = 86'400;

bool isExportName(const QFileInfo& info)
{
    const QString name = info.fileName();
    const QString extension = info.suffix();
    return name.startsWith(QLatin1String("Tavelo-")) && name.size() > 7
           && (extension == QLatin1String("jpg") || extension == QLatin1String("png"));
}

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
    const QDateTime cutOff = now.addSecs(-staleAfterSeconds);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // Symbolic links and non-files are skipped, and a file whose modification time cannot be
        // read is kept.
        if (!isExportName(entry) || entry.isSymLink() || !entry.isFile())
            continue;
        const QDateTime modified = entry.lastModified();
        if (modified.isValid() && modified < cutOff)
            QFile::remove(entry.filePath());
    }
}

void ExportFileLifetime::resetSweepForTesting()
{
    std::lock_guard lock(sweepMutex);
    swept = false;
}
