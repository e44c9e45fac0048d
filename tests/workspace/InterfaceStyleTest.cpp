/*
 * Checks how controls look and react. Theme's light and dark colours must reach both the
 * application palette and a label bound to a theme colour. TaveloPressStyle maps a press state to
 * a fill, an opacity and a scale with no widget involved. TaveloButton and TaveloFeedbackGlyph
 * must apply those rules in live widgets. PinnedAccessibility fixes the reduce-motion and
 * increased-contrast answers for a test, and hover sends enter and leave events by hand. Theme is
 * global, so most tests set the light scheme first to avoid inheriting an earlier test's scheme.
 */
#include "platform/Accessibility.h"
#include "support/EditorFixtures.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloFeedbackGlyph.h"
#include "ui/style/TaveloPressStyle.h"
#include "ui/style/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Copies a theme colour with an alpha in 0..1, so an expected fill reads as colour plus opacity;
// for example ink at 0.04 is the hover tint used below.
QColor withAlpha(Theme::Color c, double alpha)
{
    QColor color = Theme::color(c);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Pins the desktop's accessibility settings for one test.
class PinnedAccessibility {
public:
    // The overrides hold for the object's lifetime, so it must be constructed before the widgets
    // that read them.
    PinnedAccessibility(bool reduceMotion, bool increasedContrast)
    {
        Accessibility::shared().setReduceMotionForTesting(reduceMotion);
        Accessibility::shared().setIncreasedContrastForTesting(increasedContrast);
    }
    // Passing std::nullopt drops both overrides, so later tests see the desktop's own settings
    // again instead of this test's pinned values.
    ~PinnedAccessibility()
    {
        Accessibility::shared().setReduceMotionForTesting(std::nullopt);
        Accessibility::shared().setIncreasedContrastForTesting(std::nullopt);
    }
};

// Sends an enter event at (5, 5), or a plain Leave event, straight to the widget, so hover state
// changes without moving the real cursor.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

TEST(Theme, SwitchingSchemeRecoloursWithoutRebuilding)
{
    Theme::setDark(false);
    QLabel label;
    // The label is bound once, yet its WindowText changes after setDark, so the binding follows
    // the scheme rather than copying a colour once.
    Theme::bindForeground(&label, Theme::inkSecondary);
    EXPECT_EQ(Theme::color(Theme::accent), QColor(0x1F, 0x5E, 0x4B));
    EXPECT_EQ(Theme::color(Theme::onAccent), QColor(Qt::white));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x6B, 0x6A, 0x66));

    Theme::setDark(true);
    EXPECT_EQ(Theme::color(Theme::accent), QColor(0x6F, 0xB8, 0x9A));
    EXPECT_EQ(Theme::color(Theme::onAccent), QColor(0x0F, 0x1A, 0x15));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x14, 0x14, 0x13));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(0x1F, 0x1F, 0x1D));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xA3, 0xA1, 0x9C));
    // The test ends on the light scheme so later tests that rely on it start from there.
    Theme::setDark(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF4, 0xF3, 0xF0));
}

// The table fixes the precedence. Selection outranks press and hover. Press outranks hover.
// Disabled removes the press and hover tints, but a selected fill survives disabling.
TEST(TaveloPressStyle, FillFollowsSelectionPressAndHover)
{
    Theme::setDark(false);
    using S = TaveloPressStyle::State;
    struct Case {
        const char* name;
        S state;
        QColor expected;
    };
    const Case cases[] = {
        {"rest", S{}, withAlpha(Theme::ink, 0)},
        {"hovered", S{.hovering = true}, withAlpha(Theme::ink, 0.04)},
        {"pressed wins over hover", S{.pressed = true, .hovering = true}, withAlpha(Theme::ink, 0.07)},
        {"disabled drops the hover tint", S{.enabled = false, .hovering = true}, withAlpha(Theme::ink, 0)},
        {"disabled drops the press tint", S{.enabled = false, .pressed = true}, withAlpha(Theme::ink, 0)},
        {"selected", S{.selected = true}, withAlpha(Theme::accent, 0.10)},
        {"selected ignores press and hover", S{.selected = true, .pressed = true, .hovering = true},
         withAlpha(Theme::accent, 0.10)},
        {"selected with increased contrast", S{.selected = true, .increasedContrast = true},
         withAlpha(Theme::accent, 0.22)},
        {"selected and disabled keeps its fill", S{.selected = true, .enabled = false}, withAlpha(Theme::accent, 0.10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor fill = TaveloPressStyle::fill(c.state);
        // Colour and opacity are compared apart: the stored alpha need not round-trip to the exact
        // double, hence the 0.004 tolerance.
        EXPECT_EQ(fill.rgb(), c.expected.rgb());
        EXPECT_NEAR(fill.alphaF(), c.expected.alphaF(), 0.004);
    }
    EXPECT_DOUBLE_EQ(TaveloPressStyle::opacity(S{.enabled = false}), 0.45);
    // When scale's second argument is true, a pressed control stays at full size, as the
    // reduce-motion button test below also sees; a disabled press never shrinks.
    EXPECT_DOUBLE_EQ(TaveloPressStyle::scale(S{.pressed = true}, false), 0.95);
    EXPECT_DOUBLE_EQ(TaveloPressStyle::scale(S{.pressed = true}, true), 1.0);
    EXPECT_DOUBLE_EQ(TaveloPressStyle::scale(S{.enabled = false, .pressed = true}, false), 1.0);
}

TEST(TaveloButton, ReduceMotionPressesAtOnceWithoutShrinking)
{
    Theme::setDark(false);
    // With reduce motion on, the press tint of 0.07 and the full scale must show at once, with no
    // animation to wait for.
    PinnedAccessibility pinned(true, false);
    TaveloButton button;
    button.setText(QStringLiteral("Go"));
    button.resize(80, 32);
    button.show();

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_DOUBLE_EQ(button.displayedScale(), 1.0);
    EXPECT_NEAR(button.displayedFill().alphaF(), 0.07, 0.004);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 16));

    hover(&button, true);
    EXPECT_NEAR(button.displayedFill().alphaF(), 0.04, 0.004);
    // Disabling keeps the hover flag set but drops the fill to zero alpha and the opacity to 0.45,
    // so it is the tint that disabling suppresses, not the hover tracking.
    button.setEnabled(false);
    EXPECT_TRUE(button.isHovering());
    EXPECT_NEAR(button.displayedFill().alphaF(), 0.0, 0.004);
    EXPECT_DOUBLE_EQ(button.displayedOpacity(), 0.45);
}

TEST(TaveloButton, PressShrinksWithMotionAndSelectionKeepsItsFill)
{
    Theme::setDark(false);
    PinnedAccessibility pinned(false, false);
    TaveloButton button;
    button.resize(80, 32);
    button.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 16));
    // With motion allowed the scale animates, so waitUntil polls until it reaches 0.95 on press
    // and 1.0 again on release.
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(button.displayedScale(), 0.95); }));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(button.displayedScale(), 1.0); }));

    // Selected and disabled together: the fill stays accent at 0.10 while the opacity still drops
    // to 0.45.
    button.setSelected(true);
    button.setEnabled(false);
    EXPECT_EQ(button.displayedFill().rgb(), Theme::color(Theme::accent).rgb());
    EXPECT_NEAR(button.displayedFill().alphaF(), 0.10, 0.004);
    EXPECT_DOUBLE_EQ(button.displayedOpacity(), 0.45);
}

TEST(TaveloButton, RoundedCornersDoNotTakeClicks)
{
    TaveloButton button;
    button.resize(100, 40);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // On a 100 by 40 button, (1, 1) lies outside the rounded shape and gives no click; the centre
    // click at (50, 20) gives exactly one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(clicks, 1);
}

TEST(TaveloFeedbackGlyph, ChecksForAWhileAfterEachChangeOnly)
{
    PinnedAccessibility pinned(true, false);
    // A glyph shown while its counter already reads 5 does not flash.
    TaveloFeedbackGlyph glyph(QStringLiteral("square.grid.2x2"), 5, 22);
    glyph.show();
    EXPECT_FALSE(glyph.isCompleted());
    EXPECT_FALSE(glyph.holdTimer().isActive());

    // Only a change from the starting value 5 switches to the checkmark and starts a 1200 ms hold.
    glyph.setTrigger(6);
    EXPECT_TRUE(glyph.isCompleted());
    EXPECT_EQ(glyph.holdTimer().interval(), 1200);
    EXPECT_TRUE(glyph.holdTimer().isActive());

    // A second change 0.4 s later holds the checkmark for 1.2 s from then.
    QTest::qWait(400);
    // After the 400 ms wait about 800 ms remain. A new trigger restarts the full 1200 ms, so the
    // remaining time must grow by well over 250 ms, allowing for timing slack.
    const int remainingBefore = glyph.holdTimer().remainingTime();
    glyph.setTrigger(7);
    EXPECT_TRUE(glyph.isCompleted());
    EXPECT_GT(glyph.holdTimer().remainingTime(), remainingBefore + 250);
    // feedbackEvent counts the changes: 6 and then 7 make two, and repeating 7 below adds none.
    EXPECT_EQ(glyph.feedbackEvent(), 2);

    // Setting the same value is no change.
    glyph.setTrigger(7);
    EXPECT_EQ(glyph.feedbackEvent(), 2);

    // When the hold runs out the symbol returns.
    glyph.holdTimer().start(0);
    // The zero-interval restart fires on the next event-loop turn, and waitUntil spins the loop
    // until the glyph leaves its completed state.
    EXPECT_TRUE(waitUntil([&] { return !glyph.isCompleted(); }));
}
