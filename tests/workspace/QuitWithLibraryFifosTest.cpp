// A library holding FIFOs where a session names its files must not hang the
// program: previews say what could not be read, other photos still load, and
// a quit ends the process. And whatever image work does hang, a quit still
// ends the process instead of keeping the library locked for good.
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "platform/TerminationSignals.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "workspace/app/TaveloApp.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");
const QString quitVariable = QStringLiteral("TAVELO_TEST_QUIT");

// Ends the event loop the way `how` says: "signal" waits for SIGTERM from
// the parent, "window" closes the last window.
int runUntilQuit(const QString& how)
{
    TerminationSignals::install();
    QWidget window;
    window.show();
    if (how == u"window")
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    tellParent(QStringLiteral("running"));
    return TaveloApp::afterEventLoop(QApplication::exec(), std::chrono::seconds(1));
}

// The child: the editor on a session whose first photo is a FIFO and whose
// second photo names FIFOs as background, logo and signature.
int editFifoSession()
{
    LibraryPaths::setRootForTesting(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    ScopedLanguage english{QStringLiteral("en")};
    EditorModel model(true, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
    const auto sayMessage = [&model] {
        if (model.message())
            tellParent(QStringLiteral("message: ") + *model.message());
    };
    sayMessage();
    QObject::connect(&model, &EditorModel::messageChanged, sayMessage);
    if (!waitUntil([&] { return model.message().has_value(); }, 60000))
        return 3;
    model.setMessage(std::nullopt);
    model.setSelected(model.photos().value(1).id);
    model.loadPreview();
    if (!waitUntil([&] { return !model.preview().isNull() && model.message(); }, 60000))
        return 4;
    return runUntilQuit(qEnvironmentVariable("TAVELO_TEST_QUIT"));
}

const ChildModeRegistration fifoSessionMode("edit-fifo-session", &editFifoSession);

// The child: file work that never ends (a read waiting on a FIFO that no
// one writes to, opened the blocking way) on the image pipeline or on the
// global pool (where the start-up export clean-up runs), then a quit.
int quitWithStuckImageWork()
{
    const QByteArray fifo = QFile::encodeName(qEnvironmentVariable("TAVELO_TEST_LIBRARY") + "/stuck");
    const auto stuck = [fifo] {
        tellParent(QStringLiteral("stuck"));
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
    };
    if (qEnvironmentVariable("TAVELO_TEST_POOL") == u"global")
        (void)QtConcurrent::run(stuck);
    else
        ImagePipeline::shared().run(stuck);
    return runUntilQuit(qEnvironmentVariable("TAVELO_TEST_QUIT"));
}

const ChildModeRegistration stuckWorkMode("quit-with-stuck-image-work", &quitWithStuckImageWork);

// Quits the child as `how` says and expects it to end normally; a child that
// hangs is killed and its FIFOs let go, so the test itself never hangs.
void expectQuitEnds(QProcess& child, const QString& how, const QStringList& fifos)
{
    if (how == u"signal") {
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    }
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished(waitLimitMs);
        for (const QString& fifo : fifos)
            SpecialFiles::releaseReaders(fifo);
    }
    ASSERT_TRUE(ended) << "quitting (" << how.toStdString() << ") did not end the process";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(QuitWithLibraryFifos, PreviewsSayWhatIsUnreadableOtherPhotosLoadAndQuittingEnds)
{
    for (const QString& how : {QStringLiteral("signal"), QStringLiteral("window")}) {
        ScopedLibrary library;
        PhotoItem fifoPhoto = makePhoto(QStringLiteral("fifo"));
        PhotoItem framed = makePhoto(QStringLiteral("framed"));
        library.write(framed.file, ImagingFixtures::encode(ImagingFixtures::noisyImage(64, 48), "JPEG"));
        framed.width = 64;
        framed.height = 48;
        const QString background = QStringLiteral("5A0C1E2F-3B4D-4E5F-8A6B-7C8D9E0F1A2B.png");
        const QString logo = QStringLiteral("6B1D2F3A-4C5E-4F6A-9B7C-8D9E0F1A2B3C.png");
        const QString signature = QStringLiteral("handwriting-7C2E3A4B-5D6F-4A7B-8C8D-9E0F1A2B3C4D.png");
        framed.settings.background = Backdrop::image;
        framed.settings.backgroundFile = background;
        framed.settings.layers[LayerIndex::watermark].imageFile = logo;
        framed.settings.handwritingFile = signature;
        QStringList fifos;
        for (const QString& name : {fifoPhoto.file, background, logo, signature}) {
            fifos << library.filePath(name);
            ASSERT_TRUE(SpecialFiles::make(fifos.last(), SpecialFiles::Kind::fifo, QString()));
        }
        library.write(QStringLiteral("session.json"),
                      *DocumentJson::encodeSession(Session{{fifoPhoto, framed}, fifoPhoto.id, {}, std::nullopt}));

        QProcess child;
        QProcessEnvironment environment;
        environment.insert(libraryVariable, library.path());
        environment.insert(quitVariable, how);
        startChild(child, QStringLiteral("edit-fifo-session"), environment);
        ASSERT_TRUE(child.waitForStarted(waitLimitMs));
        QStringList seen;
        const bool running = readChildUntil(child, QStringLiteral("running"), seen);
        EXPECT_TRUE(running) << "previews never finished: " << seen.join(u" | ").toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("message: Could not read this photo.")))
            << seen.join(u" | ").toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral(
            "message: Some images of this photo could not be read and are left out: background image, logo, signature.")))
            << seen.join(u" | ").toStdString();
        expectQuitEnds(child, running ? how : QStringLiteral("signal"), fifos);
    }
}

TEST(QuitWithLibraryFifos, ImageWorkThatNeverEndsDoesNotKeepAQuittingProcessAlive)
{
    for (const QString& pool : {QStringLiteral("pipeline"), QStringLiteral("global")})
    for (const QString& how : {QStringLiteral("signal"), QStringLiteral("window")}) {
        SCOPED_TRACE((pool + u' ' + how).toStdString());
        ScopedLibrary library;
        const QString fifo = library.filePath(QStringLiteral("stuck"));
        ASSERT_TRUE(SpecialFiles::make(fifo, SpecialFiles::Kind::fifo, QString()));
        QProcess child;
        QProcessEnvironment environment;
        environment.insert(libraryVariable, library.path());
        environment.insert(quitVariable, how);
        environment.insert(QStringLiteral("TAVELO_TEST_POOL"), pool);
        startChild(child, QStringLiteral("quit-with-stuck-image-work"), environment);
        ASSERT_TRUE(child.waitForStarted(waitLimitMs));
        QStringList seen;
        ASSERT_TRUE(readChildUntil(child, QStringLiteral("stuck"), seen));
        ASSERT_TRUE(readChildUntil(child, QStringLiteral("running"), seen));
        expectQuitEnds(child, how, {fifo});
    }
}

} // namespace
