#include "platform/LibraryInstance.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

#include <csignal>
#include <cstdio>

namespace {

const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");

// The child: owns the library, says so, and quits once asked to come to the
// front. Exit code 2 when another process already owns the library.
int ownLibrary()
{
    LibraryInstance instance(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    if (!instance.acquire())
        return 2;
    QObject::connect(&instance, &LibraryInstance::activationRequested, [] {
        std::fputs("activated\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    std::fputs("owner\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

const ChildModeRegistration registration("own-library", &ownLibrary);

void startOwner(QProcess& child, const QString& library)
{
    QProcessEnvironment environment;
    environment.insert(libraryVariable, library);
    startChild(child, QStringLiteral("own-library"), environment);
    ASSERT_TRUE(child.waitForStarted(10000));
}

QByteArray nextLine(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return {};
    }
    return child.readLine().trimmed();
}

TEST(LibraryInstance, ASecondStartActivatesTheFirstAndGivesUp)
{
    ScopedLibrary library;
    QProcess first;
    startOwner(first, library.path());
    ASSERT_EQ(nextLine(first), "owner");

    LibraryInstance second(library.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(nextLine(first), "activated");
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
    ASSERT_TRUE(owner.acquire());
    QSignalSpy activations(&owner, &LibraryInstance::activationRequested);

    // A later start reaches the new owner.
    QProcess later;
    startOwner(later, library.path());
    ASSERT_TRUE(later.waitForFinished(10000));
    EXPECT_EQ(later.exitCode(), 2);
    if (activations.isEmpty()) {
        EXPECT_TRUE(activations.wait(10000));
    }
    EXPECT_EQ(activations.size(), 1);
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
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(nextLine(first), "activated");
    ASSERT_TRUE(first.waitForFinished(10000));
}

TEST(LibraryInstance, SeparateLibrariesRunSideBySide)
{
    ScopedLibrary one;
    ScopedLibrary two;
    LibraryInstance first(one.path());
    LibraryInstance second(two.path());
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(second.acquire());
}

} // namespace
