/*
 * Checks where TemporaryFolder puts its private folder and when it refuses one. Its first choice
 * is tavelo-<uid> under the system temporary directory, created with mode 0700 and holding an
 * Exports folder. When something unsuitable already sits there, it uses a folder named tavelo
 * inside XDG_RUNTIME_DIR, but only if that variable names an absolute folder closed to others.
 * Each test clears the disk folder first and sets XDG_RUNTIME_DIR through ScopedEnvironment, so
 * the outcome depends only on what the test itself planted.
 */
#include "platform/TemporaryFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the permission bits of `path` itself. lstat does not follow a link, and the mask drops the
// file-type bits, so a private folder reads 0700. If lstat fails, the zeroed struct makes the
// result 0.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

QString diskFolder()
{
    // The folder TemporaryFolder prefers, named for the user's id: with a temporary path of /tmp
    // and uid 1000 it is /tmp/tavelo-1000.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavelo-%1").arg(::getuid()));
}

TEST(TemporaryFolder, UsesAPrivateFolderInTheTemporaryDirectory)
{
    // Removed first so root() has to create it, and the mode checked below is the one root() gives
    // it rather than one left from an earlier run.
    QDir(diskFolder()).removeRecursively();
    // A usable runtime folder is present too, so the expectations show that the disk folder wins
    // when both qualify.
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // root() creates the folder as well as naming it: the mode check on the next line reads what
    // this call made.
    EXPECT_EQ(TemporaryFolder::root(), diskFolder());
    EXPECT_EQ(modeOf(diskFolder()), 0700u);
    const auto exports = TemporaryFolder::exports();
    ASSERT_TRUE(exports.has_value());
    EXPECT_EQ(*exports, QDir(diskFolder()).filePath(QStringLiteral("Exports")));
    EXPECT_EQ(modeOf(*exports), 0700u);
    // Once exports() has made the folder, existingExports() reports the same path.
    EXPECT_EQ(TemporaryFolder::existingExports(), exports);
}

TEST(TemporaryFolder, FallsBackToTheRuntimeFolderOnlyWhenItIsPrivate)
{
    // Someone else planted an open folder under the shared temporary directory.
    QDir(diskFolder()).removeRecursively();
    // Mode 0777 makes the planted folder one that root() must refuse, which forces the fallback.
    ASSERT_TRUE(QDir().mkpath(diskFolder()));
    ::chmod(QFile::encodeName(diskFolder()).constData(), 0777);

    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    {
        ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // The fallback is a tavelo folder inside the runtime folder, made private like the disk
        // one.
        const QString expected = QDir(runtime.path()).filePath(QStringLiteral("tavelo"));
        EXPECT_EQ(TemporaryFolder::root(), expected);
        EXPECT_EQ(modeOf(expected), 0700u);
    }
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    // Three runtime values that cannot serve: unset, a relative path, and a folder open to all.
    // With the disk folder refused as well, every accessor must come back empty.
    for (const std::optional<QByteArray>& unsafe :
         {std::optional<QByteArray>(), std::optional(QByteArray("relative/dir")), std::optional(open.path().toUtf8())}) {
        // Labels a failure with the value tried, or "unset" for the missing variable.
        SCOPED_TRACE(unsafe.value_or("unset").toStdString());
        ScopedEnvironment env("XDG_RUNTIME_DIR", unsafe);
        EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
        EXPECT_EQ(TemporaryFolder::exports(), std::nullopt);
        EXPECT_EQ(TemporaryFolder::existingExports(), std::nullopt);
    }
    // Drops the open folder so later tests start without it.
    QDir(diskFolder()).removeRecursively();
}

// What is found where the private folder should be is refused, and why is
// known: only root could plant another user's folder, and root could write
// into it despite its closed mode, so only its owner tells it apart.
TEST(TemporaryFolder, SaysWhyAFolderInItsPlaceIsRefused)
{
    constexpr uid_t nobody = 65534;
    using Refusal = TemporaryFolder::Refusal;
    QTemporaryDir elsewhere;
    // Each case plants something at the disk folder's path. `plant` returns false when that fails,
    // and the ASSERT below then stops the test instead of judging something that was never made.
    const struct {
        const char* what;
        std::function<bool(const QString&)> plant;
        Refusal refusal;
        // Handing a folder to another user with chown needs root, so only that case sets this.
        bool needsRoot = false;
    } cases[] = {
        {"a link to another folder", [&](const QString& path) { return QFile::link(elsewhere.path(), path); },
         Refusal::notAFolder},
        {"a folder open to all",
         [](const QString& path) {
             return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
         },
         Refusal::openToOthers},
        {"another user's folder, closed to all others",
         [](const QString& path) {
             const QByteArray name = QFile::encodeName(path);
             return QDir().mkpath(path) && ::chmod(name.constData(), 0700) == 0
                    && ::chown(name.constData(), nobody, nobody) == 0;
         },
         Refusal::anotherUser, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A skipped case prints a line rather than failing, so a run without root still passes and
        // says what it left out.
        if (c.needsRoot && ::getuid() != 0) {
            std::cout << "skipped without root: " << c.what << '\n';
            continue;
        }
        // Both removals are needed because the previous case may have left either a folder or a
        // link.
        QDir(diskFolder()).removeRecursively();
        QFile::remove(diskFolder());
        ASSERT_TRUE(c.plant(diskFolder()));
        // diskCheck judges only the disk folder, reporting its path and the reason it is refused,
        // apart from any runtime fallback.
        const TemporaryFolder::Check disk = TemporaryFolder::diskCheck();
        EXPECT_EQ(disk.folder, diskFolder());
        EXPECT_EQ(disk.refusal, c.refusal);
        {
            // With no runtime folder to fall back on, a refused disk folder leaves nothing.
            const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
            EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
            EXPECT_EQ(TemporaryFolder::exports(), std::nullopt);
            EXPECT_EQ(TemporaryFolder::existingExports(), std::nullopt);
            // runtimeCheck names the missing variable as its reason.
            EXPECT_EQ(TemporaryFolder::runtimeCheck().refusal, Refusal::unset);
        }
        // The session's runtime folder serves instead.
        EXPECT_EQ(TemporaryFolder::root(), TemporaryFolder::runtime());
        // Back outside the inner scope, XDG_RUNTIME_DIR has its outer value again, and the refused
        // disk folder is never what root() gives.
        EXPECT_NE(TemporaryFolder::root(), diskFolder());
        QDir(diskFolder()).removeRecursively();
        QFile::remove(diskFolder());
    }
}

// A link at the disk folder's path is refused even when no runtime folder can stand in, so root()
// has nothing to give.
TEST(TemporaryFolder, RefusesALinkPlantedInItsPlace)
{
    ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    QDir(diskFolder()).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), diskFolder()));
    EXPECT_EQ(TemporaryFolder::root(), std::nullopt);
    // Removes the link alone; the folder it pointed at stays with `elsewhere`.
    QFile::remove(diskFolder());
}
