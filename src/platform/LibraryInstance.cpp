#include "platform/LibraryInstance.h"

#include "platform/MessageFilter.h"
#include "platform/TemporaryFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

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

// One name per library folder; the folders it is put in are this user's own.
QString channelNameFor(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? folder : canonical), QCryptographicHash::Sha256);
    return QStringLiteral("library-%1").arg(QString::fromLatin1(hash.toHex().left(16)));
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

// This user's private folders a channel can be in: the session's runtime
// folder first; the private temporary folder serves starts made without one
// (a script, cron), and sessions that have none.
QStringList channelFolders()
{
    QStringList folders;
    for (const std::optional<QString>& folder : {TemporaryFolder::runtime(), TemporaryFolder::root()}) {
        if (folder && !folders.contains(*folder))
            folders << *folder;
    }
    return folders;
}

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

LibraryInstance::LibraryInstance(const QString& libraryFolder, QObject* parent)
    : QObject(parent)
    , channelName_(channelNameFor(libraryFolder))
    , lock_(QDir(libraryFolder).filePath(lockFileName()))
{
    // Held for the whole run: never stale by age, only when its process is gone.
    lock_.setStaleLockTime(0);
}

LibraryInstance::~LibraryInstance() = default;

QString LibraryInstance::lockFileName()
{
    return QStringLiteral(".tavelo.lock");
}

QStringList LibraryInstance::socketPaths() const
{
    QStringList paths;
    for (const QString& folder : channelFolders())
        paths << QDir(folder).filePath(channelName_ + QStringLiteral(".socket"));
    return paths;
}

QStringList LibraryInstance::listeningPaths() const
{
    QStringList paths;
    for (const auto& server : servers_)
        paths << server->fullServerName();
    return paths;
}

LibraryInstance::Claim LibraryInstance::acquire(const QList<QUrl>& files)
{
    const Claim claimed = claim(files);
    if (claimed == Claim::owned && servers_.empty())
        listen();
    return claimed;
}

LibraryInstance::Claim LibraryInstance::claim(const QList<QUrl>& files)
{
    if (lock_.isLocked() || standIn_)
        return Claim::owned;
    if (lock_.tryLock(100))
        return Claim::owned;
    if (lock_.error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock file (a full disk, a read-only
        // folder): one beside the channel keeps one owner all the same.
        // Saving will report its own failure. Where no private folder can
        // hold one either, nothing tells another owner apart: this one runs.
        const QStringList folders = channelFolders();
        if (folders.isEmpty())
            return Claim::owned;
        auto standIn = std::make_unique<QLockFile>(QDir(folders.first()).filePath(channelName_ + QStringLiteral(".lock")));
        standIn->setStaleLockTime(0);
        if (standIn->tryLock(100)) {
            standIn_ = std::move(standIn);
            return Claim::owned;
        }
        if (standIn->error() != QLockFile::LockFailedError)
            return Claim::owned;
    }
    return handOver(files);
}

bool LibraryInstance::listen()
{
    const QStringList paths = socketPaths();
    if (paths.isEmpty())
        qCWarning(taveloLog,
                  "Later starts cannot hand files to this window: no private folder for its channel "
                  "($XDG_RUNTIME_DIR is unset or not private, and the temporary folder is not this user's own)");
    bool listening = false;
    for (const QString& path : paths)
        listening = listenAt(path) || listening;
    return listening;
}

bool LibraryInstance::listenAt(const QString& path)
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left here is a crashed owner's: this process owns the
    // library now.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        qCWarning(taveloLog, "Later starts cannot hand files to this window through %s: %s", qPrintable(path),
                  qPrintable(server->errorString()));
        return false;
    }
    QLocalServer* listening = server.get();
    connect(listening, &QLocalServer::newConnection, this, [this, listening] {
        while (QLocalSocket* socket = listening->nextPendingConnection())
            accept(socket);
    });
    servers_.push_back(std::move(server));
    return true;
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
    const QStringList paths = socketPaths();
    // Whether the owner listens or not, this start has nowhere to look.
    if (paths.isEmpty())
        return Claim::noChannel;
    const QByteArray request = encodeRequest(files);
    // The owner may still be starting up and not listening yet.
    const QDeadlineTimer connecting(3000);
    do {
        for (const QString& path : paths) {
            QLocalSocket socket;
            socket.connectToServer(path);
            // Another user listening there (only root can put one in these
            // folders) learns nothing.
            if (!socket.waitForConnected(500) || !peerIsThisUser(socket.socketDescriptor()))
                continue;
            socket.write(request);
            // The owner answers from its event loop, which a long step can hold up.
            const QDeadlineTimer answering(10000);
            while (!socket.canReadLine() && !answering.hasExpired()
                   && socket.waitForReadyRead(static_cast<int>(answering.remainingTime()))) {
            }
            return socket.readLine() == answer ? Claim::handedOver : Claim::unanswered;
        }
        QThread::msleep(100);
    } while (!connecting.hasExpired());
    return Claim::unreachable;
}
