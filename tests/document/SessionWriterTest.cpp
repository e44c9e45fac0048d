#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"
#include "document/SessionWriter.h"
#include "support/EditorFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>

#include <chrono>
#include <future>
#include <limits>

namespace {

Session sessionNamed(const QString& name)
{
    Session session;
    session.photos.append(makePhoto(name));
    return session;
}

std::optional<Session> stored(const ScopedLibrary& library)
{
    QFile file(library.filePath(QStringLiteral("session.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DocumentJson::decodeSession(file.readAll());
}

TEST(SessionWriter, AcceptsEqualAndNewerRevisionsAndRefusesOlderOnes)
{
    ScopedLibrary library;
    SessionWriter writer;
    EXPECT_TRUE(writer.save(sessionNamed(QStringLiteral("1")), 1).result());
    EXPECT_TRUE(writer.save(sessionNamed(QStringLiteral("2")), 2).result());
    EXPECT_TRUE(writer.save(sessionNamed(QStringLiteral("2b")), 2).result());
    EXPECT_TRUE(writer.save(sessionNamed(QStringLiteral("3")), 3).result());
    EXPECT_FALSE(writer.save(sessionNamed(QStringLiteral("late 2")), 2).result());
    EXPECT_EQ(writer.latestRevision(), 3);
    EXPECT_EQ(writer.writeCount(), 4);
    ASSERT_TRUE(stored(library).has_value());
    EXPECT_EQ(stored(library)->photos.first().name, QStringLiteral("3"));
}

TEST(SessionWriter, AFailedSaveStillMakesOlderSavesStale)
{
    ScopedLibrary library;
    SessionWriter writer;
    ASSERT_TRUE(writer.saveNow(sessionNamed(QStringLiteral("good")), 1));

    Session unencodable = sessionNamed(QStringLiteral("bad"));
    unencodable.photos.first().settings.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(writer.saveNow(unencodable, 2));
    EXPECT_FALSE(writer.saveNow(sessionNamed(QStringLiteral("older")), 1));
    EXPECT_EQ(stored(library)->photos.first().name, QStringLiteral("good"));

    // A folder where the file should be: the write fails, nothing is left behind.
    ASSERT_TRUE(QFile::remove(library.filePath(QStringLiteral("session.json"))));
    ASSERT_TRUE(QDir(library.path()).mkdir(QStringLiteral("session.json")));
    EXPECT_FALSE(writer.saveNow(sessionNamed(QStringLiteral("blocked")), 3));
    EXPECT_EQ(QDir(library.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Enough photos that the file outgrows what a full disk has left.
Session largeSession()
{
    Session session;
    for (int i = 0; i < 400; ++i)
        session.photos.append(makePhoto(QStringLiteral("photo %1").arg(i)));
    return session;
}

TEST(SessionWriter, AFullDiskKeepsTheLastSessionAndReportsFailure)
{
    SmallDisk disk;
    SKIP_UNLESS_MOUNTED(disk);
    LibraryPaths::setRootForTesting(disk.path());
    SessionWriter writer;
    ASSERT_TRUE(writer.saveNow(sessionNamed(QStringLiteral("kept")), 1));
    disk.fill();

    EXPECT_FALSE(writer.saveNow(largeSession(), 2));
    EXPECT_FALSE(writer.save(sessionNamed(QStringLiteral("small")), 3).result());
    QFile file(disk.filePath(QStringLiteral("session.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<Session> kept = DocumentJson::decodeSession(file.readAll());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->photos.first().name, QStringLiteral("kept"));
    LibraryPaths::setRootForTesting(QString());
}

TEST(SessionWriter, ReplacesALinkedSessionFileInsteadOfWritingThroughIt)
{
    ScopedLibrary library;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.json"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    ASSERT_TRUE(QFile::link(target, library.filePath(QStringLiteral("session.json"))));

    SessionWriter writer;
    ASSERT_TRUE(writer.saveNow(sessionNamed(QStringLiteral("mine")), 1));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not ours");
    EXPECT_FALSE(QFileInfo(library.filePath(QStringLiteral("session.json"))).isSymLink());
    ASSERT_TRUE(stored(library).has_value());
    EXPECT_EQ(stored(library)->photos.first().name, QStringLiteral("mine"));
}

TEST(SessionWriter, IssuingARevisionNeverWaitsForAWrite)
{
    ScopedLibrary library;
    SessionWriter writer;
    std::promise<void> writing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    writer.setWriteHookForTesting([&writing, released] {
        writing.set_value();
        released.wait();
    });
    QFuture<bool> save = writer.save(sessionNamed(QStringLiteral("slow")), writer.issueRevision());
    writing.get_future().wait();

    // The write is held open until the revision is issued; were the two
    // serialised, this would never return.
    std::future<int> issued = std::async(std::launch::async, [&writer] { return writer.issueRevision(); });
    const bool returned = issued.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(returned) << "issueRevision waited for the write";
    EXPECT_EQ(issued.get(), 2);
    EXPECT_TRUE(save.result());
    writer.setWriteHookForTesting({});
}

} // namespace
