#include "platform/TemporaryFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), previous_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (wasSet_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray previous_;
    bool wasSet_;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(TemporaryFolder, UsesAPrivateRuntimeFolder)
{
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(TemporaryFolder::root(), QDir::cleanPath(runtime.path()));
    const auto exports = TemporaryFolder::exports();
    ASSERT_TRUE(exports.has_value());
    EXPECT_EQ(*exports, QDir(runtime.path()).filePath(QStringLiteral("Exports")));
    EXPECT_EQ(modeOf(*exports), 0700u);
    EXPECT_EQ(TemporaryFolder::existingExports(), exports);
}

TEST(TemporaryFolder, FallsBackToAPrivateFolderInTheTemporaryDirectory)
{
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
    QDir(fallback).removeRecursively();
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    for (const QByteArray& runtime : {QByteArray(), QByteArray("relative/dir"), open.path().toUtf8()}) {
        SCOPED_TRACE(runtime.toStdString());
        ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(TemporaryFolder::root(), fallback);
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
}

TEST(TemporaryFolder, RefusesAFolderOthersCanReach)
{
    ScopedEnvironment env("XDG_RUNTIME_DIR", QByteArray());
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
    QDir(fallback).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(fallback));
    ::chmod(QFile::encodeName(fallback).constData(), 0777); // planted open by someone else
    EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
    EXPECT_EQ(TemporaryFolder::exports(), std::nullopt);
    EXPECT_EQ(TemporaryFolder::existingExports(), std::nullopt);

    QDir(fallback).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), fallback)); // a link to somewhere else
    EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
    QFile::remove(fallback);
}
