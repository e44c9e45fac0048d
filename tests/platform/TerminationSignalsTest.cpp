/*
 * Checks that SIGTERM and SIGINT end the application through its normal quit path, which writes
 * out an edit still waiting for its debounced save. For each signal, the parent writes a library
 * holding one photo and a session file. It then starts a child that installs TerminationSignals,
 * edits the photo's scale, prints "edited" and waits. Once the parent sends the signal, the child
 * must exit normally with code 0, and the session file must hold the edited scale.
 */
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "platform/TerminationSignals.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

// The variable through which the parent passes the library path to the child.
const QString libraryVariable = QStringLiteral("TAVELO_TEST_LIBRARY");

// The child: the application's quit path with an edit still waiting for its
// debounced save (an hour away), then the event loop until a signal ends it.
int editThenWaitForSignal()
{
    LibraryPaths::setRootForTesting(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    // Exit codes 3 and 4 tell the parent which setup step failed, since it expects 0.
    if (!TerminationSignals::install())
        return 3;
    EditorModelOptions options;
    // With an hour-long delay, the edit can reach the session file only through the quit path,
    // never through the timer.
    options.saveDelay = std::chrono::hours(1);
    options.previewSource = std::make_shared<FakePreviewSource>();
    EditorModel model(true, options);
    if (!model.current())
        return 4;
    FrameSettings settings = model.current()->settings;
    settings.scale = 0.123;
    model.update(settings);
    // Printed only after update, so the parent's signal always arrives with the edit still
    // pending.
    std::fputs("edited\n", stdout);
    std::fflush(stdout);
    // Returns once the signal handling quits the event loop.
    const int code = QCoreApplication::exec();
    // Anything written after this point would not prove the quit path.
    LibraryPaths::setRootForTesting(QString());
    return code;
}

const ChildModeRegistration registration("edit-then-wait-for-signal", &editThenWaitForSignal);

TEST(TerminationSignals, SignalQuitsNormallyAndThePendingEditReachesTheSessionFile)
{
    // Each signal gets its own library and child, so one run cannot feed the other's session file.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        ScopedLibrary library;
        PhotoItem photo = makePhoto(QStringLiteral("A"));
        library.write(photo.file, "image");
        library.write(QStringLiteral("session.json"),
                      *DocumentJson::encodeSession(Session{{photo}, photo.id, {}, std::nullopt}));

        QProcess child;
        QProcessEnvironment environment;
        environment.insert(libraryVariable, library.path());
        startChild(child, QStringLiteral("edit-then-wait-for-signal"), environment);
        ASSERT_TRUE(child.waitForStarted(waitLimitMs));
        // Output can arrive in pieces, so the loop waits until a whole line is there.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(waitLimitMs)) << "the child never made its edit";
        ASSERT_EQ(child.readLine().trimmed(), QByteArray("edited"));

        ASSERT_EQ(::kill(pid_t(child.processId()), signalNumber), 0);
        ASSERT_TRUE(child.waitForFinished(waitLimitMs));
        // NormalExit means the signal was handled rather than killing the process outright.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(child.exitCode(), 0);

        QFile file(library.filePath(QStringLiteral("session.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<Session> saved = DocumentJson::decodeSession(file.readAll());
        ASSERT_TRUE(saved.has_value());
        ASSERT_EQ(saved->photos.size(), 1);
        // A scale of 0.123 can only have come from the edit made in the child.
        EXPECT_DOUBLE_EQ(saved->photos.first().settings.scale, 0.123) << "signal " << signalNumber;
    }
}

} // namespace
