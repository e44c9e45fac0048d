#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// Keeps one running program per library folder. Two programs writing the same
// session overwrite each other's work, and one's clean-up deletes the photos
// only the other refers to. The first holds a lock file in the folder and
// listens on a local socket named after it; a later start finds the lock
// held, asks the first to show its window, and gives up. A lock left by a
// program that crashed is taken over.
class LibraryInstance : public QObject {
    Q_OBJECT
public:
    explicit LibraryInstance(const QString& libraryFolder, QObject* parent = nullptr);
    ~LibraryInstance() override;

    // True when this process now owns the library. False when another running
    // process owns it; that one has then been asked to come to the front.
    bool acquire();

    // The lock file's name inside the library folder.
    static QString lockFileName();

signals:
    // A later start of the same library asked this one to show itself.
    void activationRequested();

private:
    bool listen();
    void askOwnerToActivate() const;

    QString socketName_;
    QLockFile lock_;
    QLocalServer server_;
};
