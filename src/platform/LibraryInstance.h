#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

class QLocalSocket;

// Keeps one running program per library folder. Two programs writing the same
// session overwrite each other's work, and one's clean-up deletes the photos
// only the other refers to. The first holds a lock file in the folder and
// listens on a local socket; a later start finds the lock held, hands the
// first its files and asks it to show its window, and gives up. A lock left
// by a program that crashed is taken over.
//
// The socket is a file in this user's private folders (the session's
// $XDG_RUNTIME_DIR, and the private temporary folder for starts made without
// one), which no other user can reach or take first. Both ends still check
// that the other runs as the same user, and the owner reads what arrives as
// outside input (bounded in size, only absolute local file addresses kept).
class LibraryInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        owned,       // this process now owns the library
        handedOver,  // another process owns it and confirmed the request
        unanswered,  // another process owns it and was reached, but never confirmed
        unreachable, // another process owns it, but listens nowhere this start can reach
        noChannel,   // another process owns it, and this start has no private folder to reach it
                     // through (TemporaryFolder's checks say why)
    };

    explicit LibraryInstance(const QString& libraryFolder, QObject* parent = nullptr);
    ~LibraryInstance() override;

    // Takes the library, or asks its running owner to come to the front and
    // open `files` (local file addresses). Listens nowhere yet: that waits
    // for listen(), once the program has its event loop.
    Claim claim(const QList<QUrl>& files = {});
    // Opens the channel later starts reach the owner through, in every
    // private folder this user has. False (and logged, with the reason) when
    // none could be opened: the window then works on, unreachable.
    bool listen();
    // claim(), then listen() when owned.
    Claim acquire(const QList<QUrl>& files = {});

    // The lock file's name inside the library folder.
    static QString lockFileName();
    // The socket files a start of this library tries, in order.
    QStringList socketPaths() const;
    // Those this owner listens on.
    QStringList listeningPaths() const;

signals:
    // A later start of the same library asked this one to show itself and
    // open `files` (possibly none).
    void activationRequested(const QList<QUrl>& files);

private:
    bool listenAt(const QString& path);
    void accept(QLocalSocket* socket);
    Claim handOver(const QList<QUrl>& files) const;

    QString channelName_;
    QLockFile lock_;
    // Held instead of lock_ when the library folder cannot hold a lock file.
    std::unique_ptr<QLockFile> standIn_;
    std::vector<std::unique_ptr<QLocalServer>> servers_;
};
