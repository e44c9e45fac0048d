/*
 * Tests the names given to export renders and the startup cleanup of the exports folder.
 * isRenderName must accept finished renders and the hidden .tmp files they are written through,
 * and reject near misses. The cleanup test starts a child process that exports a photo into a
 * temporary folder, shared through TAVELO_TEST_TMPDIR, and then keeps running. While the child
 * runs, a startup cleanup leaves every file in place. After the child is killed, a second cleanup
 * removes the backdated render-named files but keeps other names and a freshly written render.
 */
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/ExportCleanup.h"
#include "platform/PhotoLibrary.h"
#include "platform/TemporaryFolder.h"
#include "platform/TemporaryRenders.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <csignal>

namespace {

// The table pins the exact forms. Only lowercase .jpg and .png count. A write-through file must
// begin with a dot and have a part between the extension and .tmp, so ".Tavelo-1A2B3C4D.jpg.tmp"
// fails while ".Tavelo-.jpg.x.tmp" passes. A bare "Tavelo-" with no extension fails.
TEST(TemporaryRenders, RenderNamesAndTheFilesTheyAreWrittenThrough)
{
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"Tavelo-1A2B3C4D.jpg", true},
        {"Tavelo-1A2B3C4D.png", true},
        {".Tavelo-1A2B3C4D.jpg.k3x9q1.tmp", true},
        {".Tavelo-1A2B3C4D.png.0.tmp", true},
        {"Tavelo-1A2B3C4D.JPG", false},
        {"Tavelo-1A2B3C4D.jpeg", false},
        {"Tavelo-", false},
        {".Tavelo-1A2B3C4D.jpg.tmp", false},
        {".Tavelo-.jpg.x.tmp", true},
        {".notes.txt.x.tmp", false},
        {"Tavelo-1A2B3C4D.jpg.tmp", false},
        {"photo-framed.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryRenders::isRenderName(QString::fromLatin1(c.name)), c.ours) << c.name;
    // Every name newName makes must itself pass isRenderName, or the cleanup could never recognise
    // it.
    EXPECT_TRUE(TemporaryRenders::isRenderName(TemporaryRenders::newName(ExportFormat::jpeg)));
    EXPECT_TRUE(TemporaryRenders::newName(ExportFormat::png).endsWith(QLatin1String(".png")));
}

// Points the temporary folder (TMPDIR) at a folder of the test's own.
class ScopedTemporaryDirectory {
public:
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    // Declared after dir_, so the folder exists before TMPDIR points at it. Destruction runs in
    // reverse order, so TMPDIR is restored before the folder is deleted.
    ScopedEnvironment variable_{"TMPDIR", QFile::encodeName(dir_.path())};
};

// The child: a Tavelo in the middle of an export, its render written into
// the temporary folder of TAVELO_TEST_TMPDIR and still in hand. Prints the
// render's path, then runs until it is killed.
int renderAndWait()
{
    // The parent passes its folder under another name; copying it into TMPDIR here makes the
    // child's temporary folder the test's.
    qputenv("TMPDIR", qgetenv("TAVELO_TEST_TMPDIR"));
    ScopedLibrary library;
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString source = library.write(QStringLiteral("photo.jpg"), ImagingFixtures::encode(image, "jpeg"));
    ImagePipeline pipeline;
    ExportOptions options;
    options.longEdge = 400;
    // The export yields a render path inside the exports folder, which the parent compares with
    // its own below.
    const QString render = pipeline.exportPhotoNow(pipeline.inspectNow(ImportedFile{source}), options);
    std::printf("%s\n", QFile::encodeName(render).constData());
    std::fflush(stdout);
    // The event loop only keeps the process, and the render it holds, alive; the parent ends it
    // with SIGKILL.
    return QCoreApplication::exec();
}

// Registers the child under the name that startChild is given below.
const ChildModeRegistration renderMode("render-and-wait", &renderAndWait);

void put(const QString& path)
{
    QFile file(path);
    // An ASSERT here returns from put only; the test goes on with that file missing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a render");
}

void cleanUpAtStart(const QString& pictures)
{
    PhotoLibrary::setFolderForTesting(pictures);
    // atStartup works in the background and returns a future; the test waits up to 30 seconds for
    // it to finish.
    const QFuture<void> done = ExportCleanup::atStartup(std::chrono::seconds(30));
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }, 30000));
    settle();
    PhotoLibrary::setFolderForTesting(QString());
}

// Renders a killed export left in the temporary folder are removed by the
// next start; while another Tavelo runs with renders of its own there,
// nothing of the folder is touched.
TEST(TemporaryRenders, TheStartUpCleanUpRemovesWhatKilledExportsLeftButNotARunningTavelosRenders)
{
    const ScopedTemporaryDirectory temporary;
    QTemporaryDir pictures;
    QProcess running;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TAVELO_TEST_TMPDIR"), temporary.path());
    startChild(running, QStringLiteral("render-and-wait"), environment);
    ASSERT_TRUE(running.waitForStarted(waitLimitMs));
    ASSERT_TRUE(running.waitForReadyRead(30000));
    // The child's first line of output is the path of the render it holds.
    const QString inHand = QFile::decodeName(running.readLine().trimmed());
    const std::optional<QString> ours = TemporaryFolder::exports();
    ASSERT_TRUE(ours);
    const QDir exports(*ours);
    // Both processes must resolve the same exports folder, or nothing below proves anything.
    ASSERT_EQ(QFileInfo(inHand).absolutePath(), exports.path());

    // What killed exports left: renders and a render cut short mid-write.
    const QStringList stale{QStringLiteral("Tavelo-0000000A.jpg"), QStringLiteral("Tavelo-0000000B.png"),
                            QStringLiteral(".Tavelo-0000000C.jpg.x1y2.tmp")};
    for (const QString& name : stale)
        put(exports.filePath(name));
    // Names the cleanup must never touch: a plain file, and a .jpeg that isRenderName rejects.
    const QStringList others{QStringLiteral("notes.txt"), QStringLiteral("Tavelo-0000000D.jpeg")};
    for (const QString& name : others)
        put(exports.filePath(name));
    // Every file, the held render included, is made an hour old, so age cannot be what keeps a
    // file through the first cleanup.
    for (const QString& name : stale + others + QStringList{QFileInfo(inHand).fileName()})
        backdate(exports.filePath(name), 3600);

    // While another instance runs, nothing in the folder is removed, not even the stale renders.
    cleanUpAtStart(pictures.path());
    EXPECT_TRUE(QFileInfo::exists(inHand)) << "a running Tavelo's render";
    for (const QString& name : stale)
        EXPECT_TRUE(QFileInfo::exists(exports.filePath(name))) << "whose it is cannot be told: " << name.toStdString();

    ::kill(pid_t(running.processId()), SIGKILL);
    // The child dies by SIGKILL, with no chance to tidy up, so its render is left behind as a
    // killed export's would be.
    ASSERT_TRUE(running.waitForFinished(waitLimitMs));
    // Written after the kill and not backdated.
    const QString young = exports.filePath(QStringLiteral("Tavelo-0000000E.jpg")); // being written now
    put(young);

    // With no instance running, the backdated render-named files go, the child's render among
    // them.
    cleanUpAtStart(pictures.path());
    EXPECT_FALSE(QFileInfo::exists(inHand));
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(exports.filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(exports.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(young));
}

} // namespace
