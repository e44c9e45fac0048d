#include "document/DocumentJson.h"
#include "document/SessionWriter.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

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

} // namespace
