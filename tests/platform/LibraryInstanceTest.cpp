#include "platform/LibraryInstance.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTest>
#include <QLocalServer>
#include <QSignalSpy>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

using Claim = LibraryInstance::Claim;

const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");
const QString socketVariable = QStringLiteral("TAVELO_TEST_SOCKET");
constexpr uid_t nobody = 65534;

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

// The child: as another user, sends a well-formed request to the socket
// named in TAVELO_TEST_SOCKET and says whether it was answered.
int requestAsAnotherUser()
{
    if (::setuid(nobody) != 0)
        return 3;
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(qEnvironmentVariable("TAVELO_TEST_SOCKET"));
    if (!socket.waitForConnected(5000))
        return 4;
    socket.write("activate\nopen file:///tmp/secret.jpg\nend\n");
    socket.waitForReadyRead(5000);
    say(socket.readAll().isEmpty() ? "refused" : "answered");
    return 0;
}

// The child: holds the library's lock, then as another user listens under the
// owner's socket name and reports whatever reaches it.
int squatAsAnotherUser()
{
    QLockFile lock(QDir(qEnvironmentVariable("TAVELO_TEST_LIBRARY")).filePath(LibraryInstance::lockFileName()));
    if (!lock.tryLock(1000) || ::setuid(nobody) != 0)
        return 3;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server.listen(qEnvironmentVariable("TAVELO_TEST_SOCKET")))
        return 4;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [socket] {
            if (!socket->readAll().isEmpty())
                say("received");
            socket->write("ok\n");
        });
    });
    say("listening");
    return QCoreApplication::exec();
}

const ChildModeRegistration ownRegistration("own-library", &ownLibrary);
const ChildModeRegistration requestRegistration("request-as-another-user", &requestAsAnotherUser);
const ChildModeRegistration squatRegistration("squat-as-another-user", &squatAsAnotherUser);

void startChildOn(QProcess& child, const QString& mode, const QString& library, const QString& socket = {})
{
    QProcessEnvironment environment;
    environment.insert(libraryVariable, library);
    environment.insert(socketVariable, socket);
    startChild(child, mode, environment);
    ASSERT_TRUE(child.waitForStarted(10000));
}

void startOwner(QProcess& child, const QString& library)
{
    startChildOn(child, QStringLiteral("own-library"), library);
}

QByteArray nextLine(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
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
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(owner.socketName());
    EXPECT_TRUE(socket.waitForConnected(5000));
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
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(LibraryInstance, TakesOverTheLockOfACrashedProcess)
{
    ScopedLibrary library;
    QProcess crashed;
    startOwner(crashed, library.path());
    ASSERT_EQ(nextLine(crashed), "owner");
    ASSERT_EQ(::kill(pid_t(crashed.processId()), SIGKILL), 0);
    ASSERT_TRUE(crashed.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(library.filePath(LibraryInstance::lockFileName())));

    LibraryInstance owner(library.path());
    ASSERT_EQ(owner.acquire(), Claim::owned);
    QSignalSpy activations(&owner, &LibraryInstance::activationRequested);

    // A later start reaches the new owner, which answers from its event loop.
    QProcess later;
    startOwner(later, library.path());
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 20000));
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
    ASSERT_TRUE(first.waitForFinished(10000));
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
    QSignalSpy activations(&owner, &LibraryInstance::activationRequested);
    QProcess stranger;
    startChildOn(stranger, QStringLiteral("request-as-another-user"), library.path(), owner.socketName());
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(stranger.exitCode(), 0);
    EXPECT_EQ(stranger.readAllStandardOutput().trimmed(), "refused");
    EXPECT_TRUE(activations.isEmpty());

    // Another user listening under the name of a library whose lock is held
    // learns nothing of the files.
    ScopedLibrary squatted;
    LibraryInstance later(squatted.path());
    QProcess squatter;
    startChildOn(squatter, QStringLiteral("squat-as-another-user"), squatted.path(), later.socketName());
    ASSERT_EQ(nextLine(squatter), "listening");
    EXPECT_EQ(later.acquire({QUrl::fromLocalFile(QStringLiteral("/photos/private.jpg"))}), Claim::unanswered);
    EXPECT_FALSE(squatter.waitForReadyRead(500)) << squatter.readAllStandardOutput().toStdString();
    squatter.kill();
    squatter.waitForFinished(10000);
}

} // namespace
