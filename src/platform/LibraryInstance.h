#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalSocket;

// Keeps one running program per library folder. Two programs writing the same
// session overwrite each other's work, and one's clean-up deletes the photos
// only the other refers to. The first holds a lock file in the folder and
// listens on a local socket named after it; a later start finds the lock
// held, hands the first its files and asks it to show its window, and gives
// up. A lock left by a program that crashed is taken over.
//
// The socket is in the abstract namespace, which any local user can reach:
// both ends check that the other runs as the same user, and the owner reads
// what arrives as outside input (bounded in size, only absolute local file
// addresses kept).
class LibraryInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        owned,      // this process now owns the library
        handedOver, // another process owns it and confirmed the request
        unanswered, // another process owns it but never confirmed
    };

    explicit LibraryInstance(const QString& libraryFolder, QObject* parent = nullptr);
    ~LibraryInstance() override;

    // Takes the library, or asks its running owner to come to the front and
    // open `files` (local file addresses).
    Claim acquire(const QList<QUrl>& files = {});

    // The lock file's name inside the library folder.
    static QString lockFileName();
    // The owner's socket name (tests reach it without this class).
    QString socketName() const { return socketName_; }

signals:
    // A later start of the same library asked this one to show itself and
    // open `files` (possibly none).
    void activationRequested(const QList<QUrl>& files);

private:
    bool listen();
    void accept(QLocalSocket* socket);
    Claim handOver(const QList<QUrl>& files) const;

    QString socketName_;
    QLockFile lock_;
    QLocalServer server_;
};
