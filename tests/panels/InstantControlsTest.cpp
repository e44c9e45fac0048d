#include "PanelFixture.h"

#include "panels/InstantControls.h"
#include "ui/controls/GrowingTextField.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"


namespace {

class InstantControlsTest : public PanelTest<InstantControls> {
public:
    void SetUp() override
    {
        addPhotos({QStringLiteral("one")});
        prepare([](FrameSettings& s) { s.style = FrameStyle::instant; });
    }

};

using InstantCase = ActionCase<InstantControlsTest>;

class InstantActions : public InstantControlsTest, public ::testing::WithParamInterface<InstantCase> {};

TEST_P(InstantActions, WriteTheirFieldsWithTheirSteps)
{
    expectAction<InstantControlsTest>(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, InstantActions,
    ::testing::Values(
        InstantCase{"paperGradient",
                    [](InstantControlsTest& t) {
                        PanelFixture::choose(t.find<QComboBox>("instant-paper-kind"), QStringLiteral("gradient"));
                    },
                    [](FrameSettings& s) { s.background = Backdrop::gradient; }, 1},
        InstantCase{"showBottomTextToggledThrice",
                    [](InstantControlsTest& t) {
                        t.find<TaveloToggle>("instant-show-text")->click();
                        t.find<TaveloToggle>("instant-show-text")->click();
                        t.find<TaveloToggle>("instant-show-text")->click();
                    },
                    [](FrameSettings& s) { s.layers[4].visible = true; }, 1},
        InstantCase{"typingAWord",
                    [](InstantControlsTest& t) {
                        t.find<TaveloToggle>("instant-show-text")->click();
                        t.advance(1500);
                        QTest::keyClicks(t.find("instant-bottom-text"), QStringLiteral("Kyoto"));
                    },
                    [](FrameSettings& s) {
                        s.layers[4].visible = true;
                        s.layers[4].text = QStringLiteral("Kyoto");
                    },
                    2},
        InstantCase{"fontPickedTwice",
                    [](InstantControlsTest& t) {
                        t.find<TaveloToggle>("instant-show-text")->click();
                        PanelFixture::choose(t.find<QComboBox>("instant-font"), QStringLiteral("serif"));
                        PanelFixture::choose(t.find<QComboBox>("instant-font"), QStringLiteral("serif"));
                    },
                    [](FrameSettings& s) {
                        s.layers[4].visible = true;
                        s.layers[4].fontStyle = QStringLiteral("serif");
                    },
                    2}),
    caseName);

TEST_F(InstantControlsTest, BottomTextRowsFollowTheToggleAndKeepTheirValues)
{
    prepare([](FrameSettings& s) {
        s.layers[4].text = QStringLiteral("Summer");
        s.layers[4].fontStyle = QStringLiteral("mono");
    });
    EXPECT_FALSE(shown("instant-bottom-text"));
    EXPECT_FALSE(shown("instant-font"));
    auto* toggle = find<TaveloToggle>("instant-show-text");
    toggle->click();
    EXPECT_TRUE(shown("instant-bottom-text"));
    EXPECT_EQ(find<GrowingTextField>("instant-bottom-text")->text(), QStringLiteral("Summer"));
    EXPECT_EQ(find<QComboBox>("instant-font")->currentData().toString(), QStringLiteral("mono"));
    toggle->click();
    EXPECT_FALSE(shown("instant-font"));
    EXPECT_EQ(current().layers[4].text, QStringLiteral("Summer"));
}

TEST_F(InstantControlsTest, PaperKindFromAnotherStyleMatchesNoRowAndGradientShowsItsEnd)
{
    prepare([](FrameSettings& s) { s.background = Backdrop::blur; });
    EXPECT_EQ(find<QComboBox>("instant-paper-kind")->currentIndex(), -1);
    EXPECT_FALSE(shown("instant-gradient-end"));
    choose(find<QComboBox>("instant-paper-kind"), QStringLiteral("gradient"));
    EXPECT_TRUE(shown("instant-gradient-end"));
}

TEST_F(InstantControlsTest, PersonalWatermarkOpensTheTextTabOnTheWatermarkLayer)
{
    find<TaveloButton>("instant-personal-watermark")->click();
    EXPECT_EQ(state.tool(), EditorTool::textAndLogo);
    EXPECT_EQ(state.selectedLayerID(), QStringLiteral("watermark"));
    EXPECT_EQ(state.inspectorTab(), InspectorTab::text);
    EXPECT_EQ(steps(), 0);
}

TEST_F(InstantControlsTest, SettingsWithoutATitleLayerHideTheTextRows)
{
    prepare([](FrameSettings& s) { s.layers = s.layers.first(4); });
    find<TaveloToggle>("instant-show-text")->click();
    EXPECT_FALSE(shown("instant-bottom-text"));
    EXPECT_EQ(find<QComboBox>("instant-font")->currentData().toString(), QStringLiteral("system"));
    EXPECT_EQ(steps(), 0);
}

} // namespace
