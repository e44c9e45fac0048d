#include "platform/LibraryInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {

const QByteArray activateRequest = "activate\n";

// One name per user and library folder, short enough for a socket path.
QString socketNameFor(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? folder : canonical), QCryptographicHash::Sha256);
    return QStringLiteral("tavelo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

LibraryInstance::LibraryInstance(const QString& libraryFolder, QObject* parent)
    : QObject(parent)
    , socketName_(socketNameFor(libraryFolder))
    , lock_(QDir(libraryFolder).filePath(lockFileName()))
{
    // Held for the whole run: never stale by age, only when its process is gone.
    lock_.setStaleLockTime(0);
    // In the abstract namespace: no socket file to go stale, and the same
    // name whatever temporary folder each start was given.
    server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(activateRequest.trimmed()))
                    emit activationRequested();
            });
        }
    });
}

LibraryInstance::~LibraryInstance() = default;

QString LibraryInstance::lockFileName()
{
    return QStringLiteral(".tavelo.lock");
}

bool LibraryInstance::acquire()
{
    if (lock_.isLocked())
        return true;
    if (lock_.tryLock(100)) {
        listen();
        return true;
    }
    // When the folder cannot hold a lock file (a full disk, a read-only
    // folder), the socket name alone keeps one owner: only one process can
    // listen on it. Saving will report its own failure.
    if (lock_.error() != QLockFile::LockFailedError && listen())
        return true;
    askOwnerToActivate();
    return false;
}

bool LibraryInstance::listen()
{
    return server_.listen(socketName_);
}

void LibraryInstance::askOwnerToActivate() const
{
    // The owner may still be starting up and not listening yet.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(socketName_);
        if (socket.waitForConnected(500)) {
            socket.write(activateRequest);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(100);
    }
}
