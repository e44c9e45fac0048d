#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Owns the temporary files of one export screen's last run and deletes them
// on clear() and on destruction. Hold it in a std::shared_ptr: whoever still
// shows the files (a share dialog) keeps it alive. The first one created in a
// process also sweeps export files older than a day, left by a crash or a
// forced quit.
class ExportFileLifetime {
public:
    ExportFileLifetime();
    ~ExportFileLifetime();
    ExportFileLifetime(const ExportFileLifetime&) = delete;
    ExportFileLifetime& operator=(const ExportFileLifetime&) = delete;

    // Written files, in the order written; the export run appends to it.
    QStringList files;

    // Deletes every file of `files` (failures ignored), then empties it.
    void clear();

    // Removes from `folder` the renders (TemporaryRenders::isRenderName)
    // modified strictly before `now` - 86,400 s. Best effort.
    static void sweep(const QString& folder, const QDateTime& now);

    // Lets the next creation in this process sweep again.
    static void resetSweepForTesting();
};
