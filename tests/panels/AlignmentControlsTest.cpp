#include "PanelFixture.h"

#include "panels/AlignmentControls.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"

namespace {

class AlignmentControlsTest : public PanelTest<AlignmentControls> {
protected:
    void SetUp() override
    {
        photos = addPhotos({QStringLiteral("one")});
        prepare([](FrameSettings& s) {
            s.scale = 0.5;
            s.x = 0.2;
            s.y = -0.1;
            s.lockX = true;
            s.border = 0.03;
        });
    }
    TaveloButton* cell(int i) const { return find<TaveloButton>(QStringLiteral("quick-position-%1").arg(i)); }

    QList<PhotoItem> photos;
};

// A placement control and the fields it leaves, each as one undo step.
struct PlacementCase {
    const char* name;
    const char* button;
    std::function<void(FrameSettings&)> expect;
    int quickPosition; // the highlight afterwards
};

class PlacementButtons : public AlignmentControlsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementButtons, ChangeOnlyTheirFieldsInOneStep)
{
    const PlacementCase& c = GetParam();
    const FrameSettings before = current();
    find<TaveloButton>(QString::fromLatin1(c.button))->click();
    FrameSettings expected = before;
    c.expect(expected);
    EXPECT_EQ(current(), expected);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(state.quickPosition(), c.quickPosition);
    model.undo();
    EXPECT_EQ(current(), before);
}

const auto unlockedAt = [](double x, double y) {
    return [x, y](FrameSettings& s) {
        s.x = x;
        s.y = y;
        s.lockX = s.lockY = false;
    };
};

INSTANTIATE_TEST_SUITE_P(
    Controls, PlacementButtons,
    ::testing::Values(PlacementCase{"topLeft", "quick-position-0", unlockedAt(-1, -1), 0},
                      PlacementCase{"topRight", "quick-position-2", unlockedAt(1, -1), 2},
                      PlacementCase{"centre", "quick-position-4", unlockedAt(0, 0), 4},
                      PlacementCase{"centreRight", "quick-position-5", unlockedAt(1, 0), 5},
                      PlacementCase{"bottomCentre", "quick-position-7", unlockedAt(0, 1), 7},
                      PlacementCase{"centerX", "placement-center-x", [](FrameSettings& s) { s.x = 0; }, 4},
                      PlacementCase{"centerY", "placement-center-y", [](FrameSettings& s) { s.y = 0; }, 4},
                      PlacementCase{"reset", "placement-reset",
                                    [](FrameSettings& s) {
                                        s.scale = 0.82;
                                        s.x = s.y = 0;
                                        s.lockX = s.lockY = false;
                                    },
                                    4}),
    caseName);

TEST_F(AlignmentControlsTest, HighlightedCellShowsSelectedAndTheSliderShowsTheStoredOffset)
{
    cell(0)->click();
    EXPECT_TRUE(cell(0)->isSelected());
    EXPECT_FALSE(cell(4)->isSelected());
    EXPECT_EQ(cell(0)->accessibleName(), QStringLiteral("Top left"));
    EXPECT_EQ(cell(0)->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_EQ(cell(4)->accessibleDescription(), QString());
    EXPECT_EQ(find<PercentSlider>(QStringLiteral("placement-x"))->valueText(), QStringLiteral("-100%"));
    EXPECT_EQ(current().x, -1.0); // shown, not clamped into the slider's range
}

TEST_F(AlignmentControlsTest, LocksDisableTheirSliderAndKeepTheOffset)
{
    EXPECT_FALSE(find<PercentSlider>(QStringLiteral("placement-x"))->isEnabled());
    EXPECT_TRUE(find<PercentSlider>(QStringLiteral("placement-y"))->isEnabled());
    find<TaveloToggle>(QStringLiteral("placement-lock-x"))->click();
    EXPECT_FALSE(current().lockX);
    EXPECT_EQ(current().x, 0.2);
    EXPECT_TRUE(find<PercentSlider>(QStringLiteral("placement-x"))->isEnabled());
    find<TaveloToggle>(QStringLiteral("placement-lock-y"))->click();
    EXPECT_TRUE(current().lockY);
    EXPECT_FALSE(find<PercentSlider>(QStringLiteral("placement-y"))->isEnabled());
    EXPECT_EQ(steps(), 2); // two different controls
}

TEST_F(AlignmentControlsTest, PositionSliderDragIsOneStep)
{
    QSlider* y = find<PercentSlider>(QStringLiteral("placement-y"))->slider();
    y->setSliderDown(true);
    y->setSliderPosition(7500);
    y->setSliderPosition(10000);
    y->setSliderDown(false);
    EXPECT_DOUBLE_EQ(current().y, 0.45);
    EXPECT_EQ(steps(), 1);
}

TEST_F(AlignmentControlsTest, PhotoChooserAndApplyToAllAppearInANarrowWindowWithASecondPhoto)
{
    state.setRegularWidth(false);
    EXPECT_FALSE(shown(QStringLiteral("placement-photo")));
    const QList<PhotoItem> more = addPhotos({QStringLiteral("two"), QStringLiteral("three")});
    auto* chooser = find<QComboBox>(QStringLiteral("placement-photo"));
    ASSERT_TRUE(shown(QStringLiteral("placement-photo")));
    // At desktop widths the filmstrip offers both.
    state.setRegularWidth(true);
    EXPECT_FALSE(shown(QStringLiteral("placement-photo")));
    EXPECT_FALSE(shown(QStringLiteral("placement-apply-to-all")));
    state.setRegularWidth(false);
    ASSERT_TRUE(shown(QStringLiteral("placement-apply-to-all")));
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(1), QStringLiteral("2 / 3"));
    choose(chooser, model.photos()[1].id);
    EXPECT_EQ(model.selected(), model.photos()[1].id);
    EXPECT_EQ(steps(), 0);

    const int feedback = state.applyFeedback();
    find<TaveloButton>(QStringLiteral("placement-apply-to-all"))->click();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(state.applyFeedback(), feedback + 1);
    for (const PhotoItem& photo : model.photos())
        EXPECT_EQ(photo.settings.scale, model.photos()[1].settings.scale);
}

TEST_F(AlignmentControlsTest, WithoutAPhotoACellOnlyMovesTheHighlight)
{
    model.setSelected(std::nullopt);
    const QList<PhotoItem> before = model.photos();
    cell(8)->click();
    EXPECT_EQ(state.quickPosition(), 8);
    EXPECT_EQ(model.photos()[0].settings, before[0].settings);
    EXPECT_EQ(find<PercentSlider>(QStringLiteral("placement-x"))->valueText(), QStringLiteral("0%"));
}

} // namespace
