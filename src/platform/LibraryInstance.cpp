#include "platform/LibraryInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <memory>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request is "activate", one "open <address>" line per file, then "end";
// the owner answers "ok" once it has taken it.
const QByteArray activateLine = "activate\n";
const QByteArray openPrefix = "open ";
const QByteArray endLine = "end\n";
const QByteArray answer = "ok\n";
// Thousands of file addresses; an import takes at most 50 photos anyway.
constexpr qsizetype maxRequestBytes = 1 << 20;

// One name per user and library folder, short enough for a socket path.
QString socketNameFor(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? folder : canonical), QCryptographicHash::Sha256);
    return QStringLiteral("tavelo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return descriptor >= 0
           && ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && size == sizeof credentials && credentials.uid == ::getuid();
}

QByteArray encodeRequest(const QList<QUrl>& files)
{
    QByteArray request = activateLine;
    for (const QUrl& file : files) {
        // Fully encoded: no space, line break or other control character.
        const QByteArray line = openPrefix + file.toEncoded(QUrl::FullyEncoded) + '\n';
        // Files past the owner's limit would only be refused with the rest;
        // the ones sent still exceed what an import takes.
        if (request.size() + line.size() + endLine.size() > maxRequestBytes)
            break;
        request += line;
    }
    return request + endLine;
}

// An absolute local file address, or nothing.
std::optional<QUrl> decodeFile(const QByteArray& encoded)
{
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    return url;
}

// The files of a whole request (ending with "end"); nothing when it is not
// one. Lines naming no absolute local file are left out.
std::optional<QList<QUrl>> decodeRequest(const QByteArray& request)
{
    if (!request.startsWith(activateLine))
        return std::nullopt;
    QList<QUrl> files;
    const QList<QByteArray> lines = request.mid(activateLine.size()).chopped(endLine.size()).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith(openPrefix))
            continue;
        if (const std::optional<QUrl> file = decodeFile(line.mid(openPrefix.size())))
            files << *file;
    }
    return files;
}

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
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
        while (QLocalSocket* socket = server_.nextPendingConnection())
            accept(socket);
    });
}

LibraryInstance::~LibraryInstance() = default;

QString LibraryInstance::lockFileName()
{
    return QStringLiteral(".tavelo.lock");
}

LibraryInstance::Claim LibraryInstance::acquire(const QList<QUrl>& files)
{
    if (lock_.isLocked())
        return Claim::owned;
    if (lock_.tryLock(100)) {
        listen();
        return Claim::owned;
    }
    // When the folder cannot hold a lock file (a full disk, a read-only
    // folder), the socket name alone keeps one owner: only one process can
    // listen on it. Saving will report its own failure.
    if (lock_.error() != QLockFile::LockFailedError && listen())
        return Claim::owned;
    return handOver(files);
}

bool LibraryInstance::listen()
{
    return server_.listen(socketName_);
}

void LibraryInstance::accept(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        drop(socket);
        return;
    }
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
        *request += socket->readAll();
        if (request->size() > maxRequestBytes) {
            drop(socket);
            return;
        }
        // The end line is a whole line: a name may end in "end" where one
        // read stops.
        if (!request->endsWith('\n' + endLine))
            return;
        // One request per connection: whatever follows is not read.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        const std::optional<QList<QUrl>> files = decodeRequest(*request);
        if (!files) {
            drop(socket);
            return;
        }
        // Written at once: what the request starts may end the event loop.
        socket->write(answer);
        socket->flush();
        socket->disconnectFromServer();
        emit activationRequested(*files);
    });
}

LibraryInstance::Claim LibraryInstance::handOver(const QList<QUrl>& files) const
{
    const QByteArray request = encodeRequest(files);
    // The owner may still be starting up and not listening yet.
    const QDeadlineTimer connecting(3000);
    while (!connecting.hasExpired()) {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(socketName_);
        if (!socket.waitForConnected(500)) {
            QThread::msleep(100);
            continue;
        }
        // Another user listening under this name learns nothing.
        if (!peerIsThisUser(socket.socketDescriptor()))
            return Claim::unanswered;
        socket.write(request);
        // The owner answers from its event loop, which a long step can hold up.
        const QDeadlineTimer answering(10000);
        while (!socket.canReadLine() && !answering.hasExpired()
               && socket.waitForReadyRead(static_cast<int>(answering.remainingTime()))) {
        }
        return socket.readLine() == answer ? Claim::handedOver : Claim::unanswered;
    }
    return Claim::unanswered;
}
