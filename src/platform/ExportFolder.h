#pragma once

#include "core/ExportFormat.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemError.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// A folder that framed photos are written into, opened once: every file of a
// run goes into that opened folder, so the folder moved, or swapped for a
// link, during the run cannot send the rest of the files elsewhere.
//
// A file appears under its final name only whole and on disk, also when the
// process dies at any moment: it is written under a hidden name of ours
// ("staged"), synced, and then given the first free name for its photo
// without ever replacing anything that is there. While the object lives the
// folder is marked as in use, so a clean-up by another start leaves its
// staged files alone.
class ExportFolder {
public:
    // A batch failed on one of its files: which one (0-based), with why.
    class BatchError : public FileSystemError {
    public:
        BatchError(const FileSystemError& error, qsizetype index) : FileSystemError(error), index_(index) {}
        qsizetype index() const { return index_; }
        void raise() const override { throw *this; }
        BatchError* clone() const override { return new BatchError(*this); }

    private:
        qsizetype index_;
    };

    // Throws FileSystemError when the folder cannot be opened. Every
    // FileSystemError it throws carries the errno of the failure.
    explicit ExportFolder(const QString& path);

    // Where the folder is now (it may have moved since it was opened); where
    // it was opened once it was removed.
    QString path() const;
    // The folder was removed since it was opened: nothing can go in any more.
    bool isGone() const;
    // Whether the folder holds a regular file `name` (one plain name) now.
    bool holds(const QString& name) const;

    // Writes `source` (a rendered export) into the folder under the first
    // free name for `photoName`, keeping the numbering of ExportTarget.
    // Returns the new file's path; throws FileSystemError, leaving nothing.
    QString write(const QString& source, const QString& photoName, ExportFormat format) const;

    // Writes the whole batch, all or nothing: every file is staged first and
    // a record of the batch is written before any is moved in, so a process
    // that dies while moving them in leaves a batch that the next clean-up
    // finishes. Returns the new files' paths in order; throws BatchError,
    // leaving nothing.
    QStringList writeBatch(const QStringList& sources, const QStringList& photoNames, ExportFormat format) const;

    // What killed exports left in the folder at `path`: a batch that was
    // being moved in is finished, every other staged file of ours is
    // removed once it is at least `settled` old. Only our own names and
    // files are touched, never while a running export holds the folder.
    // Returns true when nothing of ours is left there.
    static bool cleanUp(const QString& path, std::chrono::seconds settled = std::chrono::seconds(30));

    // Tests see the folder after each file is staged and synced, and
    // before it gets its name (for a batch: after the last one).
    void setStagedHookForTesting(std::function<void()> hook) { stagedHook_ = std::move(hook); }

private:
    ExportFolder(FileDescriptor folder, QString path) : folder_(std::move(folder)), openedPath_(std::move(path)) {}
    QByteArray stage(const QString& source) const;
    QByteArray publish(const QByteArray& staged, const QString& photoName, ExportFormat format) const;
    QByteArray writeRecord(const QList<QByteArray>& staged, const QStringList& photoNames,
                           ExportFormat format) const;
    void remove(const QByteArray& name) const;
    QString pathOf(const QByteArray& name) const;

    FileDescriptor folder_;
    QString openedPath_;
    std::function<void()> stagedHook_;
};
