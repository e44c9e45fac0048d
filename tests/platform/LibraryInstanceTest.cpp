#include "platform/LibraryInstance.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/MessageCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTest>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cases' environment values: a null one means the variable is unset.
std::optional<QByteArray> setOrUnset(const QByteArray& value)
{
    return value.isNull() ? std::nullopt : std::optional<QByteArray>(value);
}

using Claim = LibraryInstance::Claim;

const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");
const QString socketVariable = QStringLiteral("TAVELO_TEST_SOCKET");
const QString folderVariable = QStringLiteral("TAVELO_TEST_FOLDER");
const QString holdLockVariable = QStringLiteral("TAVELO_TEST_HOLD_LOCK");
constexpr uid_t nobody = 65534;

const char* claimName(Claim claim)
{
    switch (claim) {
    case Claim::owned:
        return "owned";
    case Claim::handedOver:
        return "handedOver";
    case Claim::unanswered:
        return "unanswered";
    case Claim::unreachable:
        return "unreachable";
    case Claim::noChannel:
        return "noChannel";
    }
    return "?";
}

// A child process of the tests gets a home and temporary folders of its own;
// a channel is found in this user's private folders, so each child takes its
// parent's instead (a runtime folder only where the parent had one).
const char* const parentTemporary = "TAVELO_TEST_TMPDIR";
const char* const parentRuntime = "TAVELO_TEST_RUNTIME_DIR";

void useParentFolders()
{
    qputenv("TMPDIR", qgetenv(parentTemporary));
    if (qEnvironmentVariableIsSet(parentRuntime))
        qputenv("XDG_RUNTIME_DIR", qgetenv(parentRuntime));
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The child: owns the library, says so, and once asked to come to the front
// prints "activated", the address of each file it was handed, then "done",
// and quits. Exit code 2 when another process already owns the library.
int ownLibrary()
{
    useParentFolders();
    LibraryInstance instance(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    if (instance.acquire() != Claim::owned)
        return 2;
    QObject::connect(&instance, &LibraryInstance::activationRequested, [](const QList<QUrl>& files) {
        say("activated");
        for (const QUrl& file : files)
            say(file.toEncoded());
        say("done");
        QCoreApplication::exit(0);
    });
    say("owner");
    return QCoreApplication::exec();
}

// The child: a later start of the library in TAVELO_TEST_LIBRARY, handing
// over one file; prints how its claim ended.
int startLater()
{
    useParentFolders();
    LibraryInstance instance(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    say(claimName(instance.acquire({QUrl::fromLocalFile(QStringLiteral("/photos/later.jpg"))})));
    return 0;
}

// The child: as another user, sends a well-formed request to the socket file
// TAVELO_TEST_SOCKET and says whether it was answered, refused, or could not
// even be reached.
int requestAsAnotherUser()
{
    useParentFolders();
    if (::setuid(nobody) != 0)
        return 3;
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("TAVELO_TEST_SOCKET"));
    if (!socket.waitForConnected(waitLimitMs)) {
        say("unreachable");
        return 0;
    }
    socket.write("activate\nopen file:///tmp/secret.jpg\nend\n");
    socket.waitForReadyRead(waitLimitMs);
    say(socket.readAll().isEmpty() ? "refused" : "answered");
    return 0;
}

// The abstract socket name earlier versions listened on: predictable by
// anyone from the user's id and the library's path.
QString earlierAbstractName(const QString& library)
{
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(library).canonicalFilePath()), QCryptographicHash::Sha256);
    return QStringLiteral("tavelo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

// The child: as another user, takes every name of the library's channel it
// can: the earlier abstract name, each socket file in TAVELO_TEST_SOCKET
// (one a line) and a socket in the open folder TAVELO_TEST_FOLDER, holding
// the library's lock first when TAVELO_TEST_HOLD_LOCK is set. Prints
// "listening N", N being how many of the channel's socket files it bound,
// then "received" for whatever reaches it.
int squatAsAnotherUser()
{
    useParentFolders();
    const QString library = qEnvironmentVariable("TAVELO_TEST_LIBRARY");
    QLockFile lock(QDir(library).filePath(LibraryInstance::lockFileName()));
    if (qEnvironmentVariableIsSet("TAVELO_TEST_HOLD_LOCK") && !lock.tryLock(1000))
        return 3;
    const QString abstractName = earlierAbstractName(library);
    if (::setuid(nobody) != 0)
        return 3;
    std::vector<std::unique_ptr<QLocalServer>> servers;
    const auto listenOn = [&servers](const QString& name, QLocalServer::SocketOptions options) {
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(options);
        if (!server->listen(name))
            return false;
        QLocalServer* listening = server.get();
        QObject::connect(listening, &QLocalServer::newConnection, [listening] {
            QLocalSocket* socket = listening->nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, [socket] {
                if (!socket->readAll().isEmpty())
                    say("received");
                socket->write("ok\n");
            });
        });
        servers.push_back(std::move(server));
        return true;
    };
    listenOn(abstractName, QLocalServer::AbstractNamespaceOption);
    int bound = 0;
    for (const QString& path : qEnvironmentVariable("TAVELO_TEST_SOCKET").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        bound += listenOn(path, QLocalServer::NoOptions) ? 1 : 0;
    const QString folder = qEnvironmentVariable("TAVELO_TEST_FOLDER");
    if (!folder.isEmpty() && !listenOn(QDir(folder).filePath(QStringLiteral("socket")), QLocalServer::NoOptions))
        return 4;
    say("listening " + QByteArray::number(bound));
    return QCoreApplication::exec();
}

const ChildModeRegistration ownRegistration("own-library", &ownLibrary);
const ChildModeRegistration laterRegistration("start-later", &startLater);
const ChildModeRegistration requestRegistration("request-as-another-user", &requestAsAnotherUser);
const ChildModeRegistration squatRegistration("squat-as-another-user", &squatAsAnotherUser);

void startChildOn(QProcess& child, const QString& mode, const QString& library, const QString& socket = {},
                  const QProcessEnvironment& more = {})
{
    QProcessEnvironment environment = more;
    environment.insert(QString::fromLatin1(parentTemporary), qEnvironmentVariable("TMPDIR"));
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        environment.insert(QString::fromLatin1(parentRuntime), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    environment.insert(libraryVariable, library);
    environment.insert(socketVariable, socket);
    startChild(child, mode, environment);
    ASSERT_TRUE(child.waitForStarted(waitLimitMs));
}

// A folder another user can write in, outside this user's private ones.
class OpenFolder {
public:
    OpenFolder() : dir_(QStringLiteral("/tmp/tavelo-open-XXXXXX"))
    {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 01777);
    }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

void startOwner(QProcess& child, const QString& library)
{
    startChildOn(child, QStringLiteral("own-library"), library);
}

QByteArray nextLine(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(waitLimitMs))
            return {};
    }
    return child.readLine().trimmed();
}

// The lines a child owner printed from "activated" to "done".
QList<QByteArray> activation(QProcess& owner)
{
    QList<QByteArray> lines;
    for (QByteArray line = nextLine(owner); !line.isEmpty() && line != "done"; line = nextLine(owner))
        lines << line;
    return lines;
}

// Sends raw bytes to an owner living in this process and returns what it
// answered before the connection ended.
// Sends `request` (in two writes, the owner reading between them, when
// `splitAt` is given) and returns the owner's answer.
QByteArray exchange(const LibraryInstance& owner, const QByteArray& request, qsizetype splitAt = -1)
{
    QLocalSocket socket;
    socket.connectToServer(owner.listeningPaths().value(0));
    EXPECT_TRUE(socket.waitForConnected(waitLimitMs));
    if (splitAt >= 0) {
        socket.write(request.left(splitAt));
        socket.flush();
        QTest::qWait(200);
    }
    socket.write(request.mid(std::max<qsizetype>(splitAt, 0)));
    QByteArray answer;
    waitUntil(
        [&] {
            socket.waitForReadyRead(20);
            answer += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        20000);
    return answer;
}

TEST(LibraryInstance, ASecondStartHandsItsFilesToTheFirstAndGivesUp)
{
    ScopedLibrary library;
    QProcess first;
    startOwner(first, library.path());
    ASSERT_EQ(nextLine(first), "owner");

    // A hostile name: a line break followed by what looks like another request line.
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/photos/Beach day.jpg")),
                            QUrl::fromLocalFile(QStringLiteral("/photos/évasion\nopen file:///etc/passwd.jpg")),
                            QUrl::fromLocalFile(QStringLiteral("/photos/夜.heic"))};
    LibraryInstance second(library.path());
    EXPECT_EQ(second.acquire(files), Claim::handedOver);

    QList<QByteArray> expected{"activated"};
    for (const QUrl& file : files)
        expected << file.toEncoded();
    EXPECT_EQ(activation(first), expected);
    ASSERT_TRUE(first.waitForFinished(waitLimitMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(LibraryInstance, TakesOverTheLockOfACrashedProcess)
{
    ScopedLibrary library;
    QProcess crashed;
    startOwner(crashed, library.path());
    ASSERT_EQ(nextLine(crashed), "owner");
    ASSERT_EQ(::kill(pid_t(crashed.processId()), SIGKILL), 0);
    ASSERT_TRUE(crashed.waitForFinished(waitLimitMs));
    ASSERT_TRUE(QFileInfo::exists(library.filePath(LibraryInstance::lockFileName())));

    LibraryInstance owner(library.path());
    ASSERT_EQ(owner.acquire(), Claim::owned);
    QSignalSpy activations(&owner, &LibraryInstance::activationRequested);

    // A later start reaches the new owner, which answers from its event loop.
    QProcess later;
    startOwner(later, library.path());
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.exitCode(), 2);
    if (activations.isEmpty()) {
        EXPECT_TRUE(activations.wait(10000));
    }
    ASSERT_EQ(activations.size(), 1);
    EXPECT_TRUE(activations.at(0).at(0).value<QList<QUrl>>().isEmpty());
}

TEST(LibraryInstance, AFolderThatCannotHoldTheLockStillHasOneOwner)
{
    SmallDisk disk;
    SKIP_UNLESS_MOUNTED(disk);
    disk.fill();
    QProcess first;
    startOwner(first, disk.path());
    ASSERT_EQ(nextLine(first), "owner");
    ASSERT_FALSE(QFileInfo::exists(disk.filePath(LibraryInstance::lockFileName())));

    LibraryInstance second(disk.path());
    EXPECT_EQ(second.acquire(), Claim::handedOver);
    EXPECT_EQ(activation(first), QList<QByteArray>{"activated"});
    ASSERT_TRUE(first.waitForFinished(waitLimitMs));
}

TEST(LibraryInstance, SeparateLibrariesRunSideBySide)
{
    ScopedLibrary one;
    ScopedLibrary two;
    LibraryInstance first(one.path());
    LibraryInstance second(two.path());
    EXPECT_EQ(first.acquire(), Claim::owned);
    EXPECT_EQ(second.acquire(), Claim::owned);
}

TEST(LibraryInstance, TheOwnerReadsRequestsAsOutsideInput)
{
    const struct {
        const char* what;
        QByteArray request;
        bool answered;
        QList<QUrl> files;
        qsizetype splitAt = -1;
    } cases[] = {
        {"only absolute local files are kept",
         "activate\nopen not a url\nopen file:relative.jpg\nopen http://example.org/x.jpg\n"
         "open file://otherhost/x.jpg\nopen file:///photos/a%00b.jpg\nbogus line\nopen file:///photos/ok.jpg\nend\n",
         true, {QUrl::fromLocalFile(QStringLiteral("/photos/ok.jpg"))}},
        {"not a request", "hello\nend\n", false, {}},
        {"a name ending in \"end\" where a read stops",
         "activate\nopen file:///photos/weekend\nopen file:///photos/ok.jpg\nend\n", true,
         {QUrl::fromLocalFile(QStringLiteral("/photos/weekend")), QUrl::fromLocalFile(QStringLiteral("/photos/ok.jpg"))},
         qsizetype(sizeof("activate\nopen file:///photos/weekend\n") - 1)},
        {"a request past the size limit", "activate\n" + QByteArray(2 << 20, 'x'), false, {}},
    };
    ScopedLibrary library;
    LibraryInstance owner(library.path());
    ASSERT_EQ(owner.acquire(), Claim::owned);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy activations(&owner, &LibraryInstance::activationRequested);
        const QByteArray answer = exchange(owner, c.request, c.splitAt);
        EXPECT_EQ(answer, c.answered ? QByteArray("ok\n") : QByteArray());
        ASSERT_EQ(activations.size(), c.answered ? 1 : 0);
        if (c.answered) {
            EXPECT_EQ(activations.at(0).at(0).value<QList<QUrl>>(), c.files);
        }
    }
}

TEST(LibraryInstance, APeerOfAnotherUserIsRefusedBothWays)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ScopedLibrary library;
    LibraryInstance owner(library.path());
    ASSERT_EQ(owner.acquire(), Claim::owned);
    ASSERT_FALSE(owner.listeningPaths().isEmpty());
    QSignalSpy activations(&owner, &LibraryInstance::activationRequested);

    // The channel's own file is out of another user's reach; one that
    // reaches the socket anyway (here through a link in an open folder, the
    // socket opened to all) is refused by the owner.
    OpenFolder open;
    const QString link = open.filePath(QStringLiteral("link"));
    ASSERT_EQ(::link(QFile::encodeName(owner.listeningPaths().first()).constData(), QFile::encodeName(link).constData()),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(link).constData(), 0777), 0);
    const struct {
        const char* through;
        QString path;
        QByteArray outcome;
    } requests[] = {
        {"the channel's file", owner.listeningPaths().first(), "unreachable"},
        {"a link to it in an open folder", link, "refused"},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.through);
        QProcess stranger;
        startChildOn(stranger, QStringLiteral("request-as-another-user"), library.path(), r.path);
        ASSERT_TRUE(waitUntil([&] { return stranger.state() == QProcess::NotRunning; }));
        EXPECT_EQ(stranger.exitCode(), 0);
        EXPECT_EQ(stranger.readAllStandardOutput().trimmed(), r.outcome);
    }
    EXPECT_TRUE(activations.isEmpty());

    // Another user listening at the channel's file of a library whose lock is
    // held (bound in an open folder and moved there, as only root could)
    // learns nothing of the files.
    ScopedLibrary squatted;
    LibraryInstance later(squatted.path());
    QProcess squatter;
    QProcessEnvironment holdLock;
    holdLock.insert(holdLockVariable, QStringLiteral("1"));
    holdLock.insert(folderVariable, open.path());
    startChildOn(squatter, QStringLiteral("squat-as-another-user"), squatted.path(), {}, holdLock);
    ASSERT_EQ(nextLine(squatter), "listening 0");
    const QString planted = later.socketPaths().first();
    ASSERT_TRUE(QFile::rename(open.filePath(QStringLiteral("socket")), planted));
    EXPECT_EQ(later.acquire({QUrl::fromLocalFile(QStringLiteral("/photos/private.jpg"))}), Claim::unreachable);
    EXPECT_FALSE(squatter.waitForReadyRead(500)) << squatter.readAllStandardOutput().toStdString();
    squatter.kill();
    squatter.waitForFinished(waitLimitMs);
    QFile::remove(planted);
}

TEST(LibraryInstance, AnotherUserCannotTakeTheChannelFirst)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Where the owner and the later start were given a runtime folder: a
    // start from a script or an ssh shell may have none.
    const struct {
        const char* what;
        QByteArray ownerRuntime;
        QByteArray laterRuntime;
    } cases[] = {
        {"both in the session", runtime, runtime},
        {"neither with a runtime folder", QByteArray(), QByteArray()},
        {"the later start without one", runtime, QByteArray()},
        {"only the later start with one", QByteArray(), runtime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLibrary library;
        QStringList channel;
        for (const QByteArray& value : {runtime, QByteArray()}) {
            const ScopedEnvironment environment("XDG_RUNTIME_DIR", setOrUnset(value));
            for (const QString& path : LibraryInstance(library.path()).socketPaths())
                channel << path;
        }
        ASSERT_FALSE(channel.isEmpty());

        // Before the person starts Tavelo, another user takes every name it can.
        QProcess squatter;
        startChildOn(squatter, QStringLiteral("squat-as-another-user"), library.path(), channel.join(QLatin1Char('\n')));
        ASSERT_EQ(nextLine(squatter), "listening 0");

        std::optional<ScopedEnvironment> ownerEnvironment;
        ownerEnvironment.emplace("XDG_RUNTIME_DIR", setOrUnset(c.ownerRuntime));
        QProcess first;
        startOwner(first, library.path());
        ASSERT_EQ(nextLine(first), "owner");
        ownerEnvironment.reset();
        const ScopedEnvironment laterEnvironment("XDG_RUNTIME_DIR", setOrUnset(c.laterRuntime));
        const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/photos/Harbour.jpg"))};
        LibraryInstance second(library.path());
        EXPECT_EQ(second.acquire(files), Claim::handedOver);
        EXPECT_EQ(activation(first), (QList<QByteArray>{"activated", files.first().toEncoded()}));
        ASSERT_TRUE(first.waitForFinished(waitLimitMs));
        EXPECT_FALSE(squatter.waitForReadyRead(200)) << squatter.readAllStandardOutput().toStdString();
        squatter.kill();
        squatter.waitForFinished(waitLimitMs);
    }
}

TEST(LibraryInstance, AChannelThatCannotBeOpenedIsLoggedAndLaterStartsSayWhy)
{
    // The owner's first choice is blocked; then no private folder is left.
    const struct {
        const char* what;
        bool blockRuntime;
        bool noFolder;
        QByteArray laterClaim;
    } cases[] = {
        {"the runtime folder's socket is blocked", true, false, "handedOver"},
        {"no private folder at all", false, true, "noChannel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLibrary library;
        QTemporaryDir temporary;
        const ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(temporary.path()));
        std::optional<ScopedEnvironment> noRuntime;
        if (c.noFolder) {
            noRuntime.emplace("XDG_RUNTIME_DIR", std::nullopt);
            // Someone else's open folder where the private one would be.
            const QString planted = temporary.filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
            ASSERT_TRUE(QDir().mkpath(planted));
            ::chmod(QFile::encodeName(planted).constData(), 0777);
        }
        LibraryInstance owner(library.path());
        const QStringList channel = owner.socketPaths();
        if (c.blockRuntime) {
            ASSERT_EQ(channel.size(), 2);
            ASSERT_TRUE(QDir().mkpath(channel.first()));
        }
        const MessageCapture log(&MessageCapture::ours);
        ASSERT_EQ(owner.acquire(), Claim::owned);
        EXPECT_EQ(owner.listeningPaths().isEmpty(), c.noFolder);
        EXPECT_TRUE(log.text().contains(c.noFolder ? QStringLiteral("no private folder") : channel.first()))
            << log.text().toStdString();

        QSignalSpy activations(&owner, &LibraryInstance::activationRequested);
        QProcess later;
        startChildOn(later, QStringLiteral("start-later"), library.path());
        ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }));
        EXPECT_EQ(later.readAllStandardOutput().trimmed(), c.laterClaim);
        EXPECT_EQ(activations.size(), c.laterClaim == "handedOver" ? 1 : 0);
        if (c.blockRuntime)
            QDir().rmdir(channel.first());
    }
}

// A window listening in the session's runtime folder is out of reach of a
// later start made without one whose temporary folder another user holds:
// the start knows it has nowhere to look, rather than finding no one there.
TEST(LibraryInstance, ALaterStartWithNoPrivateFolderKnowsItCannotLook)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    ScopedLibrary library;
    QTemporaryDir temporary;
    const ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(temporary.path()));
    const QByteArray planted = QFile::encodeName(temporary.filePath(QStringLiteral("tavelo-%1").arg(::getuid())));
    ASSERT_EQ(::mkdir(planted.constData(), 0700), 0);
    ASSERT_EQ(::chown(planted.constData(), nobody, nobody), 0);

    QProcess owner;
    startOwner(owner, library.path());
    ASSERT_EQ(nextLine(owner), "owner");
    {
        const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        LibraryInstance later(library.path());
        EXPECT_EQ(later.acquire({QUrl::fromLocalFile(QStringLiteral("/photos/later.jpg"))}), Claim::noChannel);
    }
    // The owner listened all along: a start from the session reaches it.
    LibraryInstance fromSession(library.path());
    EXPECT_EQ(fromSession.acquire(), Claim::handedOver);
    EXPECT_EQ(activation(owner), QList<QByteArray>{"activated"});
    ASSERT_TRUE(owner.waitForFinished(waitLimitMs));
}

} // namespace
