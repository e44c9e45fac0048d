#include "platform/FileRevealer.h"
#include "support/EditorFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

bool fileManagerOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    return bus.isConnected() && bus.interface()
           && (bus.interface()->isServiceRegistered(service).value()
               || bus.interface()->activatableServiceNames().value().contains(service));
}

// Without a file manager on the session bus, the folder goes to the
// desktop's opener (a fake one here, on a PATH of the test's own); the
// caller hears when nothing opened it.
TEST(FileRevealer, TellsTheCallerWhenNothingOpensTheFolder)
{
    if (fileManagerOnTheBus())
        GTEST_SKIP() << "a file manager answers on this session bus";
    const struct {
        const char* name;
        const char* opener; // the fake xdg-open's body; none: no opener at all
        bool told;
    } cases[] = {
        {"no opener", nullptr, true},
        {"an opener that finds no handler", "exit 3", true},
        {"an opener that opened the folder", "exit 0", false},
        {"an opener still waiting for the window it opened", "/bin/sleep 6", false},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        const QString asked = bin.filePath(QStringLiteral("asked"));
        if (c.opener) {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // Written aside and moved into place, so the test never reads it half written.
            const QByteArray target = QFile::encodeName(asked);
            script.write("#!/bin/sh\necho \"$@\" > '" + target + ".part' && /bin/mv '" + target + ".part' '" + target
                         + "'\n" + c.opener + "\n");
            script.close();
            ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const ScopedEnvironment path("PATH", QFile::encodeName(bin.path()));
        QObject context;
        int told = 0;
        FileRevealer::reveal(folder.path(), {folder.filePath(QStringLiteral("a-framed.jpg"))}, &context,
                             [&] { ++told; });
        if (c.opener) {
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(asked); }));
            QFile arguments(asked);
            ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
            EXPECT_EQ(arguments.readAll().trimmed(), QUrl::fromLocalFile(folder.path()).toEncoded());
        }
        // Longer than an opener is given before it counts as having answered.
        EXPECT_EQ(waitUntil([&] { return told > 0; }, c.told ? 5000 : 4000), c.told);
        EXPECT_LE(told, 1);
    }
}

// Once the screen that asked is gone, nothing is told to it.
TEST(FileRevealer, ANoticeForAScreenThatIsGoneIsDropped)
{
    if (fileManagerOnTheBus())
        GTEST_SKIP() << "a file manager answers on this session bus";
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n/bin/sleep 0.3\nexit 4\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ScopedEnvironment path("PATH", QFile::encodeName(bin.path()));
    QTemporaryDir folder;
    int told = 0;
    {
        QObject context;
        FileRevealer::reveal(folder.path(), {}, &context, [&] { ++told; });
    }
    settle();
    QTest::qWait(1000);
    EXPECT_EQ(told, 0);
}

} // namespace
