/*
 * Tests ExportFolder, which copies rendered sources into a chosen folder under names such as
 * Photo-framed.jpg. A write first stages every byte in a hidden dot-prefixed file, runs the staged
 * hook, then gives the file the next name still free at that moment. A batch stages all its files
 * plus a hidden .batch record before any file is named. The helpers split listings into visible
 * and dot names, FileSizeLimit makes a write fail part-way, and a child killed at the hook leaves
 * a staged batch for the static cleanUp to finish. cleanUp also removes stale staged files of its
 * own prefix and returns whether the folder is left clean.
 */
#include "imaging/base/PipelineError.h"
#include "platform/ExportFolder.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// 300000 fill bytes plus a marker, so a 100000-byte size limit cuts the copy a third of the way
// in, and the fill character tells the three sources apart.
QByteArray payload(char fill)
{
    return QByteArray(300000, fill) + "end";
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Names a person sees: entries without a leading dot, sorted by name; System is included so links,
// dangling ones too, are listed.
QStringList visible(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// Only dot-prefixed entries, which is where ExportFolder keeps its staged work.
QStringList hidden(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    names.removeIf([](const QString& name) { return !name.startsWith(u'.'); });
    return names;
}

// A process may write files no larger than this while it lives (a full disk
// half-way through a file, without needing one).
class FileSizeLimit {
public:
    // Saves the current limit and lowers only the soft limit, keeping the hard maximum so the
    // destructor can raise the soft one back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit limit{bytes, previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and the earlier SIGXFSZ handler, so later tests write normally.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

class ExportFolderTest : public testing::Test {
protected:
    // Each test gets render-0.jpg to render-2.jpg holding payloads a, b and c, so a published
    // file's bytes show which source it came from.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(sources.isValid());
        for (int i = 0; i < 3; ++i) {
            source << sources.filePath(QStringLiteral("render-%1.jpg").arg(i));
            put(source.last(), payload(char('a' + i)));
        }
    }

    QTemporaryDir folder;
    QTemporaryDir sources;
    QStringList source;
};

TEST_F(ExportFolderTest, AFileAppearsUnderItsNameOnlyWholeAndOnlyOnceSynced)
{
    ExportFolder target(folder.path());
    // Counts hook calls: a single write must stage exactly once.
    int staged = 0;
    target.setStagedHookForTesting([&] {
        // Between the write and the rename: nothing under a name a person sees,
        // one hidden file of ours already holding every byte.
        ++staged;
        EXPECT_TRUE(visible(folder.path()).isEmpty()) << visible(folder.path()).join(u", ").toStdString();
        const QStringList ours = hidden(folder.path());
        ASSERT_EQ(ours.size(), 1);
        EXPECT_EQ(fileBytes(folder.filePath(ours.first())), payload('a'));
    });
    // In the empty folder, Photo with jpeg takes the first candidate, Photo-framed.jpg.
    const QString written = target.write(source[0], QStringLiteral("Photo"), ExportFormat::jpeg);
    EXPECT_EQ(staged, 1);
    EXPECT_EQ(written, folder.filePath(QStringLiteral("Photo-framed.jpg")));
    EXPECT_EQ(fileBytes(written), payload('a'));
    // Once renamed, the staged file no longer exists, so nothing hidden remains.
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

TEST_F(ExportFolderTest, AWriteThatFailsHalfWayLeavesNothing)
{
    ExportFolder target(folder.path());
    {
        const FileSizeLimit limit(100000); // a third of the file
        // The copy fails with EFBIG at the limit, which must surface as FileSystemError; the
        // checks after this scope show the partial staged file gone too.
        EXPECT_THROW(target.write(source[0], QStringLiteral("Photo"), ExportFormat::jpeg), FileSystemError);
    }
    EXPECT_TRUE(visible(folder.path()).isEmpty());
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
    // And a batch failing on its second file takes nothing in at all.
    {
        const FileSizeLimit limit(100000);
        // The first source of the batch is shrunk below the limit, so the batch fails only on its
        // second, full-size file (source[0]).
        put(source[1], "small enough");
        EXPECT_THROW(target.writeBatch({source[1], source[0]}, {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::jpeg),
                     FileSystemError);
    }
    EXPECT_TRUE(visible(folder.path()).isEmpty());
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

TEST_F(ExportFolderTest, ANameTakenWhileTheFileWasWrittenIsNeverReplaced)
{
    put(folder.filePath(QStringLiteral("Photo-framed.jpg")), "keep 1");
    ExportFolder target(folder.path());
    // Another program takes the next free name while ours is being written.
    target.setStagedHookForTesting([&] { put(folder.filePath(QStringLiteral("Photo-framed-2.jpg")), "keep 2"); });
    // An empty name falls back to Photo. With -framed taken before and -framed-2 taken during
    // staging, the file lands at -framed-3 and neither existing file is touched.
    EXPECT_EQ(target.write(source[0], QString(), ExportFormat::jpeg), folder.filePath(QStringLiteral("Photo-framed-3.jpg")));
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("Photo-framed.jpg"))), "keep 1");
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("Photo-framed-2.jpg"))), "keep 2");
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("Photo-framed-3.jpg"))), payload('a'));
}

TEST_F(ExportFolderTest, AFolderSwappedForALinkMidRunKeepsTheRestOfTheRun)
{
    // The chosen folder lives inside parent, so it can be renamed and replaced by a link within
    // one temporary tree.
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    const QString chosen = parent.filePath(QStringLiteral("chosen"));
    const QString moved = parent.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkdir(chosen));
    ExportFolder target(chosen);
    target.write(source[0], QStringLiteral("one"), ExportFormat::jpeg);

    // The folder goes, and a link to another folder takes its name.
    ASSERT_TRUE(QDir().rename(chosen, moved));
    // chosen now names a symbolic link to elsewhere, while the folder ExportFolder opened lives on
    // as moved.
    ASSERT_TRUE(QFile::link(elsewhere.path(), chosen));
    // The second write still goes to the folder opened at construction, not through the link that
    // now has its name.
    const QString second = target.write(source[1], QStringLiteral("two"), ExportFormat::jpeg);

    EXPECT_TRUE(visible(elsewhere.path()).isEmpty());
    EXPECT_EQ(visible(moved), (QStringList{QStringLiteral("one-framed.jpg"), QStringLiteral("two-framed.jpg")}));
    // What the run reports is where the file really is.
    EXPECT_EQ(second, QDir(moved).filePath(QStringLiteral("two-framed.jpg")));
    // path() follows the opened folder to its new name rather than reporting the path it was
    // given.
    EXPECT_EQ(target.path(), moved);
}

TEST_F(ExportFolderTest, ABatchIsStagedWholeBeforeAnyFileTakesItsName)
{
    // a-framed.png is taken, so the batch's two files named a must become -2 and -3.
    put(folder.filePath(QStringLiteral("a-framed.png")), "keep");
    ExportFolder target(folder.path());
    target.setStagedHookForTesting([&] {
        EXPECT_EQ(visible(folder.path()), QStringList{QStringLiteral("a-framed.png")});
        EXPECT_EQ(hidden(folder.path()).size(), 4); // three files and the batch's record
    });
    // Two files asking for the same name get consecutive numbers within one batch, and the png
    // format gives the .png extension.
    const QStringList written =
        target.writeBatch(source, {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::png);
    EXPECT_EQ(written, (QStringList{folder.filePath(QStringLiteral("a-framed-2.png")),
                                    folder.filePath(QStringLiteral("a-framed-3.png")),
                                    folder.filePath(QStringLiteral("b-framed.png"))}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileBytes(written[i]), payload(char('a' + i)));
    // The file that held a-framed.png before the batch keeps its bytes.
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("a-framed.png"))), "keep");
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

// The child: a batch into TAVELO_TEST_FOLDER of the files in
// TAVELO_TEST_SOURCES, the process dying the moment the batch is staged and
// recorded, before any file has its name.
int dieWhileMovingABatchIn()
{
    // The child reads its folder and its sources from the environment the parent test sets.
    ExportFolder target(qEnvironmentVariable("TAVELO_TEST_FOLDER"));
    // _Exit ends the process at once with status 9, running no destructors or atexit handlers, so
    // nothing a normal exit would tidy gets to run.
    target.setStagedHookForTesting([] { std::_Exit(9); });
    const QDir sources(qEnvironmentVariable("TAVELO_TEST_SOURCES"));
    QStringList files;
    // Sources are sorted by name, so render-0, 1 and 2 pair with x, y and z in order.
    for (const QString& name : sources.entryList(QDir::Files, QDir::Name))
        files << sources.filePath(name);
    target.writeBatch(files, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, ExportFormat::jpeg);
    return 0;
}

// Registers the child mode under the name the parent passes to startChild.
const ChildModeRegistration dieMode("die-while-moving-a-batch-in", &dieWhileMovingABatchIn);

TEST_F(ExportFolderTest, TheCleanUpFinishesABatchWhoseProcessDiedMovingItIn)
{
    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TAVELO_TEST_FOLDER"), folder.path());
    environment.insert(QStringLiteral("TAVELO_TEST_SOURCES"), sources.path());
    startChild(child, QStringLiteral("die-while-moving-a-batch-in"), environment);
    ASSERT_TRUE(child.waitForFinished(30000));
    // Exit code 9 shows the child died in the hook; a finished batch would have returned 0.
    ASSERT_EQ(child.exitCode(), 9);
    ASSERT_TRUE(visible(folder.path()).isEmpty());
    // Three staged files and the batch record are what the dead child left.
    ASSERT_EQ(hidden(folder.path()).size(), 4);

    // At once, as a start right after the crash would: the batch was whole.
    EXPECT_TRUE(ExportFolder::cleanUp(folder.path(), std::chrono::seconds(30)));
    // Sorted visible names pair x, y and z with payloads a, b and c, so each staged file received
    // the name its record gave it.
    EXPECT_EQ(visible(folder.path()), (QStringList{QStringLiteral("x-framed.jpg"), QStringLiteral("y-framed.jpg"),
                                                   QStringLiteral("z-framed.jpg")}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileBytes(folder.filePath(visible(folder.path())[i])), payload(char('a' + i)));
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

// Files are stamped from a finer clock than time() reads: one just written
// can seem a second ahead, and a clock set back leaves files further ahead.
// A whole batch still goes in at once.
TEST_F(ExportFolderTest, ABatchStampedAheadOfTheClockStillGoesInAtOnce)
{
    // A staged file and its batch record written by hand in the record's JSON shape: a png flag
    // and a list of staged names with the names to publish them under.
    const QString staged = folder.filePath(QStringLiteral(".tavelo-export-s.part"));
    const QString record = folder.filePath(QStringLiteral(".tavelo-export-r.batch"));
    put(staged, payload('s'));
    put(record, R"({"png": false, "files": [{"staged": ".tavelo-export-s.part", "name": "shot"}]})");
    // A negative age stamps both files five seconds in the future.
    backdate(staged, -5);
    backdate(record, -5);

    // Though their age reads as negative, cleanUp treats the batch as whole and publishes it.
    EXPECT_TRUE(ExportFolder::cleanUp(folder.path(), std::chrono::seconds(30)));
    EXPECT_EQ(visible(folder.path()), QStringList{QStringLiteral("shot-framed.jpg")});
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("shot-framed.jpg"))), payload('s'));
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

// A batch record is read by whichever version starts next, earlier ones
// included: the format stays a "png" flag, read and written as before.
TEST_F(ExportFolderTest, BatchRecordsKeepTheFormatAsEarlierVersionsStoreIt)
{
    // Three record shapes: png true publishes a .png, while false and an absent key both publish a
    // .jpg.
    const struct {
        const char* record;
        const char* published;
    } earlier[] = {
        {R"({"png": true, "files": [{"staged": ".tavelo-export-s.part", "name": "shot"}]})", "shot-framed.png"},
        {R"({"png": false, "files": [{"staged": ".tavelo-export-s.part", "name": "shot"}]})", "shot-framed.jpg"},
        {R"({"files": [{"staged": ".tavelo-export-s.part", "name": "shot"}]})", "shot-framed.jpg"},
    };
    // Each record gets its own folder, so one case's published file cannot push another's onto a
    // numbered name.
    for (const auto& c : earlier) {
        SCOPED_TRACE(c.record);
        QTemporaryDir into;
        put(into.filePath(QStringLiteral(".tavelo-export-s.part")), payload('s'));
        put(into.filePath(QStringLiteral(".tavelo-export-r.batch")), c.record);
        EXPECT_TRUE(ExportFolder::cleanUp(into.path(), std::chrono::seconds(30)));
        EXPECT_EQ(visible(into.path()), QStringList{QString::fromLatin1(c.published)});
        EXPECT_EQ(fileBytes(into.filePath(QString::fromLatin1(c.published))), payload('s'));
    }

    // The writing side: the record ExportFolder writes must hold png as a JSON boolean matching
    // the format.
    for (const ExportFormat format : {ExportFormat::png, ExportFormat::jpeg}) {
        ExportFolder target(folder.path());
        std::optional<QJsonValue> stored;
        // The hook runs while the record exists, so it is read before the batch's files take their
        // names.
        target.setStagedHookForTesting([&] {
            for (const QString& name : hidden(folder.path())) {
                if (name.endsWith(QLatin1String(".batch"))) {
                    const QJsonObject record = QJsonDocument::fromJson(fileBytes(folder.filePath(name))).object();
                    stored = record.value(QStringLiteral("png"));
                }
            }
        });
        target.writeBatch({source[0]}, {QStringLiteral("shot")}, format);
        ASSERT_TRUE(stored.has_value());
        // Comparing with a boolean QJsonValue rejects any other JSON type, such as a string or a
        // number.
        EXPECT_EQ(*stored, QJsonValue(format == ExportFormat::png));
    }
}

TEST_F(ExportFolderTest, TheCleanUpRemovesOnlyStaleStagedFilesOfOurs)
{
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    put(path(".tavelo-export-killed.part"), "half");
    // An hour old, so it counts as left by a killed run.
    backdate(path(".tavelo-export-killed.part"), 3600);
    put(path(".tavelo-export-young.part"), "being written");
    put(path(".someone-else.part"), "theirs");
    put(path("photo-framed.jpg"), "a photo");
    // Our prefix inside a name, rather than at its start, does not make the file ours.
    put(path("photo.tavelo-export-x.part"), "not our prefix");
    // A directory and a symbolic link with our prefix and suffix are not regular files, so they
    // stay even when old.
    ASSERT_TRUE(QDir().mkdir(path(".tavelo-export-folder.part")));
    ASSERT_TRUE(QFile::link(path("photo-framed.jpg"), path(".tavelo-export-link.part")));
    backdate(path(".tavelo-export-link.part"), 3600);
    // A batch record whose files are gone is stale too.
    put(path(".tavelo-export-old.batch"), R"({"png": false, "files": [{"staged": ".tavelo-export-gone.part", "name": "g"}]})");
    backdate(path(".tavelo-export-old.batch"), 3600);

    // The young file is still someone's: the folder is not clean yet.
    EXPECT_FALSE(ExportFolder::cleanUp(folder.path(), std::chrono::seconds(30)));
    // Of our dot entries, the stale part file and the stale batch record are gone; the other
    // program's file stays.
    EXPECT_EQ(hidden(folder.path()),
              (QStringList{QStringLiteral(".someone-else.part"), QStringLiteral(".tavelo-export-folder.part"),
                           QStringLiteral(".tavelo-export-link.part"), QStringLiteral(".tavelo-export-young.part")}));
    EXPECT_EQ(visible(folder.path()),
              (QStringList{QStringLiteral("photo-framed.jpg"), QStringLiteral("photo.tavelo-export-x.part")}));
    EXPECT_EQ(fileBytes(path("photo-framed.jpg")), "a photo");
}

TEST_F(ExportFolderTest, TheCleanUpLeavesAFolderARunIsWritingAlone)
{
    const QString killed = folder.filePath(QStringLiteral(".tavelo-export-killed.part"));
    put(killed, "half");
    backdate(killed, 3600);
    {
        // A live ExportFolder on the folder makes cleanUp leave it alone, even with no wait
        // allowed and an hour-old part file present.
        const ExportFolder running(folder.path());
        EXPECT_FALSE(ExportFolder::cleanUp(folder.path(), std::chrono::seconds(0)));
        EXPECT_TRUE(QFileInfo::exists(killed));
    }
    // With the object destroyed, the folder is free and the stale file goes.
    EXPECT_TRUE(ExportFolder::cleanUp(folder.path(), std::chrono::seconds(0)));
    EXPECT_FALSE(QFileInfo::exists(killed));
    // A folder that is gone holds nothing of ours.
    EXPECT_TRUE(ExportFolder::cleanUp(folder.filePath(QStringLiteral("gone")), std::chrono::seconds(0)));
}

TEST_F(ExportFolderTest, AFolderThatCannotBeOpenedOrASourceThatCannotBeReadIsAnError)
{
    // Constructing on a missing folder throws at once rather than on the first write.
    EXPECT_THROW(ExportFolder(folder.filePath(QStringLiteral("missing"))), FileSystemError);
    ExportFolder target(folder.path());
    // An unreadable source throws and leaves neither a visible nor a staged file.
    EXPECT_THROW(target.write(sources.filePath(QStringLiteral("gone.jpg")), QStringLiteral("a"), ExportFormat::jpeg),
                 FileSystemError);
    EXPECT_TRUE(visible(folder.path()).isEmpty());
    EXPECT_TRUE(hidden(folder.path()).isEmpty());
}

} // namespace
