// However the program ends, an edit still waiting for its debounced save is
// written, and the session file is written once: not by each part of the
// program that hears of the quit.
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/SessionWriter.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "workspace/app/TaveloApp.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");
const QString quitVariable = QStringLiteral("TAVELO_TEST_QUIT");
constexpr double editedScale = 0.123;

// Ends the event loop of `window` as `how` says: "close" closes the window,
// "ctrl-q" presses the quit key, "end" leaves the loop; "signal" waits for
// SIGTERM from the parent.
void quit(QWidget& window, const QString& how)
{
    if (how == u"close")
        window.close();
    else if (how == u"ctrl-q")
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    else if (how == u"end")
        QCoreApplication::quit();
}

// The child: the editor window, wired for quitting by the application's own
// connectQuit and afterEventLoop (all the quit wiring it has), with an edit
// waiting for its save (an hour away), quit as the parent says. It reports
// how many times the session file was written since the edit: by the end of
// the event loop (a quit that outlasts its grace ends the process there) and
// once the window and its model are gone.
int quitAfterAnEdit()
{
    LibraryPaths::setRootForTesting(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    SessionWriter& writer = SessionWriter::shared();
    int before = 0;
    int atLoopEnd = 0;
    {
        auto previews = std::make_shared<FakePreviewSource>();
        EditorView window(std::make_unique<EditorModel>(true, testOptions(previews, std::chrono::hours(1))));
        if (!TaveloApp::connectQuit(window))
            return 3;
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return 4;
        EditorModel& model = window.model();
        model.append({makePhoto(QStringLiteral("A"))});
        model.flushPendingSave(); // the append's own save lands first
        FrameSettings settings = model.current()->settings;
        settings.scale = editedScale;
        model.update(settings);
        writer.waitForIdle();
        before = writer.writeCount();
        const QString how = qEnvironmentVariable("TAVELO_TEST_QUIT");
        QTimer::singleShot(0, &window, [&window, how] { quit(window, how); });
        tellParent(QStringLiteral("edited"));
        if (TaveloApp::afterEventLoop(QApplication::exec()) != 0)
            return 5;
        writer.waitForIdle();
        atLoopEnd = writer.writeCount() - before;
    }
    writer.waitForIdle();
    tellParent(QStringLiteral("writes %1 %2").arg(atLoopEnd).arg(writer.writeCount() - before));
    return 0;
}

const ChildModeRegistration quitMode("quit-after-an-edit", &quitAfterAnEdit);

TEST(QuitSaving, EveryWayOfQuittingWritesThePendingEditOnce)
{
    for (const QString& how :
         {QStringLiteral("close"), QStringLiteral("ctrl-q"), QStringLiteral("signal"), QStringLiteral("end")}) {
        SCOPED_TRACE(how.toStdString());
        ScopedLibrary library;
        QProcess child;
        QProcessEnvironment environment;
        environment.insert(libraryVariable, library.path());
        environment.insert(quitVariable, how);
        startChild(child, QStringLiteral("quit-after-an-edit"), environment);
        ASSERT_TRUE(child.waitForStarted(waitLimitMs));
        QStringList seen;
        ASSERT_TRUE(readChildUntil(child, QStringLiteral("edited"), seen)) << seen.join(u" | ").toStdString();
        if (how == u"signal") {
            ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        }
        const bool reported = readChildUntil(child, QStringLiteral("writes "), seen);
        if (!child.waitForFinished(30000))
            child.kill();
        ASSERT_TRUE(reported) << seen.join(u" | ").toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        // Once by the end of the event loop, and never again.
        EXPECT_EQ(seen.last(), QStringLiteral("writes 1 1"));

        const std::optional<Session> saved =
            DocumentJson::decodeSession(fileBytes(library.filePath(QStringLiteral("session.json"))));
        ASSERT_TRUE(saved.has_value());
        ASSERT_EQ(saved->photos.size(), 1);
        EXPECT_DOUBLE_EQ(saved->photos.first().settings.scale, editedScale);
    }
}

} // namespace
