/*
 * Tests when the centre guides appear and disappear. They show as soon as a drag starts, stay for
 * hideDelayMs after it ends and then fade to zero opacity. A new drag within that wait keeps them
 * shown. With reduced motion they hide at once.
 */
#include "canvas/CanvasGuides.h"

#include "platform/Accessibility.h"
#include "support/EditorFixtures.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class CanvasGuidesTest : public ::testing::Test {
protected:
    // Clearing the forced value after each test lets later tests see the platform's own
    // reduce-motion setting.
    void TearDown() override { Accessibility::shared().setReduceMotionForTesting(std::nullopt); }
    CanvasGuides guides;
};

TEST_F(CanvasGuidesTest, ShowWithTheFirstDragStepAndLingerAfterTheEnd)
{
    Accessibility::shared().setReduceMotionForTesting(false);
    EXPECT_FALSE(guides.guidesVisible());
    guides.setDragging(true);
    EXPECT_TRUE(guides.guidesVisible());
    guides.setDragging(false);
    EXPECT_TRUE(guides.guidesVisible());
    EXPECT_TRUE(waitUntil([&] { return !guides.guidesVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return guides.opacity() == 0; }));
}

TEST_F(CanvasGuidesTest, ADragStartingWithinTheWaitKeepsThemShown)
{
    Accessibility::shared().setReduceMotionForTesting(false);
    guides.setDragging(true);
    guides.setDragging(false);
    guides.setDragging(true);
    // Waiting twice the delay would outlast any hide timer that the new drag failed to cancel.
    QTest::qWait(2 * CanvasGuides::hideDelayMs); // the cancelled wait must not hide them
    EXPECT_TRUE(guides.guidesVisible());
}

TEST_F(CanvasGuidesTest, WithReducedMotionTheyHideAtOnce)
{
    Accessibility::shared().setReduceMotionForTesting(true);
    guides.setDragging(true);
    guides.setDragging(false);
    EXPECT_FALSE(guides.guidesVisible());
}

} // namespace
