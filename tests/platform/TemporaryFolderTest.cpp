#include "platform/TemporaryFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

QString diskFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
}

TEST(TemporaryFolder, UsesAPrivateFolderInTheTemporaryDirectory)
{
    QDir(diskFolder()).removeRecursively();
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(TemporaryFolder::root(), diskFolder());
    EXPECT_EQ(modeOf(diskFolder()), 0700u);
    const auto exports = TemporaryFolder::exports();
    ASSERT_TRUE(exports.has_value());
    EXPECT_EQ(*exports, QDir(diskFolder()).filePath(QStringLiteral("Exports")));
    EXPECT_EQ(modeOf(*exports), 0700u);
    EXPECT_EQ(TemporaryFolder::existingExports(), exports);
}

TEST(TemporaryFolder, FallsBackToTheRuntimeFolderOnlyWhenItIsPrivate)
{
    // Someone else planted an open folder under the shared temporary directory.
    QDir(diskFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(diskFolder()));
    ::chmod(QFile::encodeName(diskFolder()).constData(), 0777);

    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    {
        ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        const QString expected = QDir(runtime.path()).filePath(QStringLiteral("tavelo"));
        EXPECT_EQ(TemporaryFolder::root(), expected);
        EXPECT_EQ(modeOf(expected), 0700u);
    }
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    for (const std::optional<QByteArray>& unsafe :
         {std::optional<QByteArray>(), std::optional(QByteArray("relative/dir")), std::optional(open.path().toUtf8())}) {
        SCOPED_TRACE(unsafe.value_or("unset").toStdString());
        ScopedEnvironment env("XDG_RUNTIME_DIR", unsafe);
        EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
        EXPECT_EQ(TemporaryFolder::exports(), std::nullopt);
        EXPECT_EQ(TemporaryFolder::existingExports(), std::nullopt);
    }
    QDir(diskFolder()).removeRecursively();
}

TEST(TemporaryFolder, RefusesALinkPlantedInItsPlace)
{
    ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    QDir(diskFolder()).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), diskFolder()));
    EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
    QFile::remove(diskFolder());
}
