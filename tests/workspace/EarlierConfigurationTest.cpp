#include "export/runs/ExportPreferences.h"
#include "support/ChildProcess.h"
#include "workspace/app/WindowSizing.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const configurationVariable = "TAVELO_TEST_EARLIER_CONFIGURATION";

// The child starts as the program does where an earlier version left its
// user defaults: the file is in place before anything reads them. It prints
// whether a small first window was left as it was (the window counts as
// sized already), then the export choices it read.
int readEarlierConfiguration()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tavelo");
    if (!QDir().mkpath(folder)
        || !QFile::copy(qEnvironmentVariable(configurationVariable), folder + QStringLiteral("/Tavelo.conf")))
        return 3;

    QWidget window;
    const QRect frame(100, 100, 1200, 800);
    window.setGeometry(frame);
    window.show();
    WindowSizing::configureWindows(0);
    QTest::qWait(100);

    const ExportPreferences choices = ExportPreferences::load();
    std::printf("sized=%d resolution=%d png=%d maxMB=%g\n", window.geometry() == frame, choices.resolution,
                choices.format == ExportFormat::png, choices.maxMB);
    return 0;
}

const ChildModeRegistration registration("read-earlier-configuration", &readEarlierConfiguration);

// What a person's settings file holds after using an earlier version: its
// keys are the stored names, which never change.
TEST(EarlierConfiguration, WindowSizeAndExportChoicesAreReadUnderTheStoredKeys)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Tavelo.conf"));
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("[General]\n"
                  "appearance=dark\n"
                  "macExportMaxMB=2\n"
                  "macExportPNG=true\n"
                  "macExportResolution=1080\n"
                  "macWindowSized=true\n"
                  "successfulExportCount=3\n");
    earlier.close();

    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(configurationVariable), file);
    startChild(child, QStringLiteral("read-earlier-configuration"), environment);
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    // Every value differs from what a first start reads.
    EXPECT_EQ(child.readAllStandardOutput().trimmed().toStdString(), "sized=1 resolution=1080 png=1 maxMB=2");
}

} // namespace
