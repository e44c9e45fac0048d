/*
 * Tests ExportFileLifetime, which removes exported files in three ways. Its static sweep deletes
 * regular files whose names fit its export pattern and that are strictly more than a day older
 * than a given moment. The first object built in a process sweeps the exports folder once.
 * clear(), or the destruction of the last shared owner, deletes the paths held in files.
 */
#include "platform/ExportFileLifetime.h"
#include "platform/TemporaryFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

// Creates a one-byte file in folder with the given modification time and returns its path.
QString touch(const QString& folder, const QString& name, const QDateTime& modified)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would set the time again
    // The age-based cases mean nothing if the time cannot be set, so this is checked.
    EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    return path;
}

} // namespace

TEST(ExportFileLifetime, SweepRemovesOnlyStaleExportFiles)
{
    QTemporaryDir folder;
    // The sweep is given this moment explicitly, so every case's age is measured from it rather
    // than from the clock when sweep runs.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-10);
    const QDateTime twoDays = now.addDays(-2);
    struct Case {
        const char* name;
        QDateTime modified;
        bool removed;
    };
    // The cases pin the edges. 86401 seconds old is removed and 86400 is kept. Only the Tavelo-
    // prefix with a stem after it and a lower-case .jpg or .png extension qualifies.
    const Case cases[] = {
        {"Tavelo-1A2B3C4D.jpg", twoDays, true},
        {"Tavelo-1A2B3C4D.png", now.addSecs(-86'401), true},
        {"Tavelo-AAAAAAAA.jpg", now.addSecs(-3600), false},
        {"Tavelo-BBBBBBBB.jpg", now.addSecs(-86'400), false}, // exactly a day: not strictly older
        {"Tavelo-CCCCCCCC.JPG", twoDays, false},
        {"Tavelo-DDDDDDDD.jpeg", twoDays, false},
        {"Other-EEEEEEEE.jpg", twoDays, false},
        {"Tavelo-", twoDays, false},
    };
    for (const Case& c : cases)
        touch(folder.path(), QString::fromLatin1(c.name), c.modified);
    // A directory and a symbolic link that carry matching names must survive, since only regular
    // files qualify.
    QDir(folder.path()).mkdir(QStringLiteral("Tavelo-folder.png"));
    QFile::link(QDir(folder.path()).filePath(QStringLiteral("Other-EEEEEEEE.jpg")),
                QDir(folder.path()).filePath(QStringLiteral("Tavelo-link.jpg")));

    ExportFileLifetime::sweep(folder.path(), now);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(folder.filePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Tavelo-folder.png"))).isDir());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Tavelo-link.jpg"))).isSymLink());
    ExportFileLifetime::sweep(folder.path() + QStringLiteral("/missing"), now); // nothing to list: no error
}

TEST(ExportFileLifetime, FirstCreationSweepsOncePerProcess)
{
    // Resetting the once-per-process flag makes the construction below the first one for this
    // test, whatever ran earlier in the process.
    ExportFileLifetime::resetSweepForTesting();
    const QString exports = *TemporaryFolder::exports();
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    const QString first = touch(exports, QStringLiteral("Tavelo-00000001.jpg"), old);
    { ExportFileLifetime lifetime; }
    EXPECT_FALSE(QFile::exists(first));

    const QString second = touch(exports, QStringLiteral("Tavelo-00000002.jpg"), old);
    { ExportFileLifetime lifetime; }
    EXPECT_TRUE(QFile::exists(second));
}

TEST(ExportFileLifetime, ClearAndReleaseDeleteTheFiles)
{
    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto lifetime = std::make_shared<ExportFileLifetime>();
    lifetime->files = {folder.filePath(QStringLiteral("gone.jpg")), touch(folder.path(), QStringLiteral("a.jpg"), now),
                       touch(folder.path(), QStringLiteral("b.jpg"), now)};
    lifetime->clear(); // the first is already gone: the rest still go
    EXPECT_TRUE(lifetime->files.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    lifetime->files = {touch(folder.path(), QStringLiteral("c.jpg"), now)};
    auto sharer = lifetime; // a share dialog still showing the files
    lifetime.reset();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("c.jpg"))));
    // Resetting one owner deleted nothing; the files go only when the last shared owner is
    // destroyed.
    sharer.reset();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("c.jpg"))));
}
