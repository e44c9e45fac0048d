#include "platform/ExportCleanup.h"
#include "platform/PhotoLibrary.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString stage(const QTemporaryDir& folder, const QString& name, int age)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a photo");
    file.close();
    backdate(path, age);
    return path;
}

TEST(ExportCleanup, AtStartTidiesPicturesAndEveryRememberedFolderAndForgetsTheCleanOnes)
{
    QTemporaryDir pictures;
    QTemporaryDir killedRun;
    QTemporaryDir busyRun;
    PhotoLibrary::setFolderForTesting(pictures.path());
    const QString inPictures = stage(pictures, QStringLiteral(".tavelo-export-a.part"), 600);
    const QString killed = stage(killedRun, QStringLiteral(".tavelo-export-b.part"), 600);
    const QString young = stage(busyRun, QStringLiteral(".tavelo-export-c.part"), 0);
    const QString photo = pictures.filePath(QStringLiteral("photo-framed.jpg"));
    stage(pictures, QStringLiteral("photo-framed.jpg"), 600);
    ExportCleanup::remember(killedRun.path());
    ExportCleanup::remember(busyRun.path());
    ExportCleanup::remember(killedRun.path()); // once is enough

    const QFuture<void> done = ExportCleanup::atStartup(std::chrono::seconds(30));
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }, 30000));
    settle();

    EXPECT_FALSE(QFileInfo::exists(inPictures));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(photo));
    // A file too young to be a killed run's stays, and so does the folder's entry.
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_EQ(ExportCleanup::remembered(), QStringList{busyRun.path()});

    ExportCleanup::forget(busyRun.path());
    EXPECT_TRUE(ExportCleanup::remembered().isEmpty());

    // An export that starts into a folder while the clean-up is going keeps
    // it remembered, though the clean-up found it clean.
    ExportCleanup::remember(killedRun.path()); // by a run before this start
    const QFuture<void> again = ExportCleanup::atStartup(std::chrono::seconds(30));
    ExportCleanup::remember(killedRun.path()); // by a run of this one
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }, 30000));
    settle();
    EXPECT_EQ(ExportCleanup::remembered(), QStringList{killedRun.path()});
    ExportCleanup::forget(killedRun.path());
    PhotoLibrary::setFolderForTesting(QString());
}

} // namespace
