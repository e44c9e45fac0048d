/*
 * Tests the one-time window enlargement and the saving and restoring of a window's frame. The pure
 * size rule `enlargedFrame` is checked on a table of frames. `enlargeOnce` and `configureWindows`
 * are checked on real shown widgets, with the log captured and the `windowSized` preference
 * inspected. `keepFrame` and `restoreFrame` pass a frame through the `windowFrame` preference.
 */
#include "platform/Preferences.h"
#include "support/EditorFixtures.h"
#include "support/MessageCapture.h"
#include "workspace/app/WindowSizing.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The program's log lines are information messages; the platform plugin's
// own warnings are not ours.
bool information(QtMsgType type, const QMessageLogContext&)
{
    return type == QtInfoMsg;
}

class WindowSizingFixture : public ::testing::Test {
protected:
    // The `windowSized` flag is shared, persistent state, so it is removed before and after each
    // fixture test; every test then starts with the flag unset and leaves none behind.
    void SetUp() override { Preferences::shared().remove(PreferenceKey::windowSized); }
    void TearDown() override { Preferences::shared().remove(PreferenceKey::windowSized); }
    // Reads the flag with a default of false, so a removed key counts as "not yet sized".
    bool sized() const { return Preferences::shared().boolean(PreferenceKey::windowSized, false); }
};

} // namespace

TEST(WindowSizing, EnlargedFrameKeepsTheCentreAndClampsAtZero)
{
    struct Case {
        const char* name;
        QRect frame;
        std::optional<QRect> expected;
    };
    // Worked numbers for the first row: the centre is (360+600, 200+400) = (960, 600), and the new
    // 1440x920 frame starts at (960-720, 600-460) = (240, 140). In the second row the centre (600,
    // 400) gives (-120, -60), which clamps to (0, 0). A width of 1299 puts the centre at 1149.5,
    // and 1149.5-720 = 429.5 is rounded to 430. Widths of 1300 or more, and zero, give no new
    // frame.
    const Case cases[] = {
        {"1200 wide centred at (960, 600)", QRect(360, 200, 1200, 800), QRect(240, 140, 1440, 920)},
        {"1000 wide centred at (600, 400)", QRect(100, 50, 1000, 700), QRect(0, 0, 1440, 920)},
        {"only x clamps", QRect(0, 500, 1100, 720), QRect(0, 400, 1440, 920)},
        {"1299 wide rounds the half pixel", QRect(500, 300, 1299, 800), QRect(430, 240, 1440, 920)},
        {"1300 wide stays", QRect(0, 0, 1300, 800), std::nullopt},
        {"wider stays", QRect(0, 0, 2000, 800), std::nullopt},
        {"zero width stays", QRect(100, 100, 0, 800), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowSizing::enlargedFrame(c.frame), c.expected);
    }
}

// 1200x800 at (360, 200) is the first table row, so the expected geometry and both logged frames
// come from that row.
TEST_F(WindowSizingFixture, EnlargingLogsBothFramesAndSetsTheFlag)
{
    QWidget window;
    window.setGeometry(360, 200, 1200, 800);
    window.show();
    // The capture starts after the window is shown, so only lines from `enlargeOnce` itself are
    // counted.
    const MessageCapture log(&information);
    EXPECT_TRUE(WindowSizing::enlargeOnce(&window));
    EXPECT_EQ(window.geometry(), QRect(240, 140, 1440, 920));
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("Tavelo window from (360, 200, 1200, 800) to (240, 140, 1440, 920)")});
    EXPECT_TRUE(sized());
}

TEST_F(WindowSizingFixture, AWideWindowIsLeftAndTheFlagStaysUnset)
{
    QWidget window;
    window.setGeometry(0, 0, 1400, 800);
    window.show();
    const QRect frame = window.geometry();
    const MessageCapture log(&information);
    EXPECT_FALSE(WindowSizing::enlargeOnce(&window));
    EXPECT_EQ(window.geometry(), frame);
    EXPECT_TRUE(log.lines().isEmpty());
    // `contains` is checked rather than `sized()`, because a window left alone must not write the
    // key at all, not even as false.
    EXPECT_FALSE(Preferences::shared().contains(PreferenceKey::windowSized));
}

TEST_F(WindowSizingFixture, AMaximizedWindowRefusesAndTheFlagIsSetAllTheSame)
{
    QWidget window;
    window.setGeometry(100, 50, 1000, 700);
    // A maximised window is used to make the resize ineffective: the test expects `enlargeOnce` to
    // report success, log both a resize line and the from/to line, leave the geometry as it was,
    // and still set the flag.
    window.showMaximized();
    const QRect frame = window.geometry();
    // On a screen 1300 px wide or more, the maximised frame is already past the enlargement
    // threshold, so the refusal path could not be reached.
    if (frame.width() >= 1300)
        GTEST_SKIP() << "the screen is too wide for a small maximised window";
    const MessageCapture log(&information);
    EXPECT_TRUE(WindowSizing::enlargeOnce(&window));
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Tavelo window resize: ")));
    EXPECT_TRUE(log.lines()[1].startsWith(QStringLiteral("Tavelo window from ")));
    EXPECT_EQ(window.geometry(), frame);
    EXPECT_TRUE(sized());
}

TEST_F(WindowSizingFixture, ConfigureAppliesMinimumAndTitleAndEnlargesOnlyOnce)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("something"));
    window.setGeometry(100, 50, 1000, 700);
    window.show();
    const MessageCapture log(&information);
    WindowSizing::configureWindows(0);
    EXPECT_EQ(window.minimumSize(), QSize(1100, 720));
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return window.size() == QSize(1440, 920); })) << window.width() << "x" << window.height();
    EXPECT_TRUE(sized());

    // With the flag set a small window keeps its size; the minimum still applies.
    QWidget second;
    second.setGeometry(10, 10, 1000, 700);
    second.show();
    // The minimum is cleared by hand so that the second call can be seen to apply it again.
    second.setMinimumSize(0, 0);
    WindowSizing::configureWindows(0);
    QTest::qWait(50);
    EXPECT_EQ(second.minimumSize(), QSize(1100, 720));
    // With the flag already set, nothing enlarges this window: the width of 1100 comes only from
    // the 1100x720 minimum pushing the 1000-wide window out.
    EXPECT_EQ(second.width(), 1100);
    // Only the first window's enlargement line may be in the log; a second line would mean the
    // flag did not stop a second enlargement.
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

// A window comes back where it was left; with nothing kept, or a kept value
// that is not a frame, it stays as the program placed it.
TEST(WindowSizing, TheFrameIsKeptForTheNextStart)
{
    // Clears any frame left by an earlier run, so the first `restoreFrame` finds nothing kept and
    // returns false.
    Preferences::shared().remove(PreferenceKey::windowFrame);
    QWidget untouched;
    untouched.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(WindowSizing::restoreFrame(&untouched));
    EXPECT_EQ(untouched.geometry(), QRect(10, 20, 300, 200));

    QWidget left;
    left.setGeometry(120, 80, 640, 420);
    left.show();
    // Stores the shown window's geometry under `windowFrame`; a fresh widget restored from it must
    // take the same geometry.
    WindowSizing::keepFrame(&left);
    QWidget next;
    next.setGeometry(10, 20, 300, 200);
    ASSERT_TRUE(WindowSizing::restoreFrame(&next));
    EXPECT_EQ(next.geometry(), left.geometry());

    // Bytes that do not decode as a frame must make `restoreFrame` return false and leave the
    // widget where it was; the key is removed afterwards so no later test sees it.
    Preferences::shared().setValue(PreferenceKey::windowFrame, QByteArray("not a frame"));
    QWidget damaged;
    damaged.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(WindowSizing::restoreFrame(&damaged));
    EXPECT_EQ(damaged.geometry(), QRect(10, 20, 300, 200));
    Preferences::shared().remove(PreferenceKey::windowFrame);
}
