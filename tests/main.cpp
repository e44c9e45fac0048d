#include "imaging/pipeline/ImagePipeline.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// The HEIC fixture is encoded at test time; the encoder library keeps one
// allocation for the life of the process. Read only by the leak checker of
// sanitizer builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

// Every test process gets its own home for settings and the library folder,
// so tests can run in parallel without seeing each other's files.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // The per-user temporary folder (export files) must be private to its owner.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QApplication::setOrganizationName(QStringLiteral("Tavelo"));
    QApplication::setApplicationName(QStringLiteral("Tavelo"));
    QApplication app(argc, argv);
    if (const std::optional<int> childExit = runRequestedChildMode())
        return *childExit;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Image work a test left queued must not outlive the application object.
    ImagePipeline::shared().waitForIdle();
    return result;
}
