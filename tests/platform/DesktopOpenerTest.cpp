#include "platform/DesktopOpener.h"
#include "support/EditorFixtures.h"
#include "support/FakeOpener.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// The address goes to xdg-open, else to `gio open`; only the opener's
// success counts as opened.
TEST(DesktopOpener, HandsTheAddressToTheOpenerAndTellsAFailure)
{
    const QUrl page(QStringLiteral("https://help.example.org/zh/index.html"));
    const QUrl photo = QUrl::fromLocalFile(QStringLiteral("/photos/Été à Nice.jpg"));
    const struct {
        const char* what;
        const char* program;
        const char* body;
        QUrl address;
        QByteArray arguments;
        bool told;
    } cases[] = {
        {"xdg-open opens a page", "xdg-open", "exit 0", page, page.toEncoded(), false},
        {"gio where there is no xdg-open", "gio", "exit 0", page, "open " + page.toEncoded(), false},
        {"gio finds no application", "gio", "exit 2", photo, "open " + photo.toEncoded(), true},
        {"the opener crashes", "xdg-open", "kill -SEGV $$", photo, photo.toEncoded(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeOpener opener(c.program, c.body);
        QObject context;
        int told = 0;
        DesktopOpener::open(c.address, &context, [&] { ++told; });
        EXPECT_EQ(opener.arguments(), c.arguments);
        EXPECT_EQ(waitUntil([&] { return told > 0; }, c.told ? 10000 : 1000), c.told);
        settle();
        EXPECT_LE(told, 1);
    }
}

// A window closed while its opener still runs is never told, and nothing
// touches it once gone.
TEST(DesktopOpener, AWindowClosedMeanwhileHearsNothing)
{
    const FakeOpener opener("xdg-open", "/bin/sleep 0.5\nexit 3");
    int told = 0;
    auto window = std::make_unique<QWidget>();
    QWidget* asker = window.get();
    DesktopOpener::open(QUrl::fromLocalFile(QStringLiteral("/photos")), asker, [&told, asker] {
        asker->setWindowTitle(QStringLiteral("told"));
        ++told;
    });
    ASSERT_FALSE(opener.arguments().isEmpty());
    window.reset();
    QTest::qWait(1500);
    EXPECT_EQ(told, 0);
}

} // namespace
