#include "platform/FileRevealer.h"
#include "support/EditorFixtures.h"
#include "support/FakeOpener.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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
// caller hears when nothing opened it, however long the opener took to give
// up.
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
        // As xdg-open does where the desktop has no file manager at all.
        {"an opener that gives up after seconds", "/bin/sleep 4\nexit 3", true},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeOpener opener(c.opener ? "xdg-open" : nullptr, c.opener);
        QObject context;
        int told = 0;
        FileRevealer::reveal(folder.path(), {folder.filePath(QStringLiteral("a-framed.jpg"))}, &context,
                             [&] { ++told; });
        if (c.opener) {
            EXPECT_EQ(opener.arguments(), QUrl::fromLocalFile(folder.path()).toEncoded());
        }
        // Those not told are watched past the point where an opener still
        // running used to count as having answered.
        EXPECT_EQ(waitUntil([&] { return told > 0; }, c.told ? 20000 : 4000), c.told);
        settle();
        EXPECT_LE(told, 1);
    }
}

// Once the screen that asked is gone, nothing is told to it.
TEST(FileRevealer, ANoticeForAScreenThatIsGoneIsDropped)
{
    if (fileManagerOnTheBus())
        GTEST_SKIP() << "a file manager answers on this session bus";
    const FakeOpener opener("xdg-open", "/bin/sleep 0.3\nexit 4");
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
