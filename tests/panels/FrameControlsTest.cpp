#include "PanelFixture.h"

#include "panels/FrameControls.h"
#include "ui/PaletteRow.h"
#include "ui/PercentSlider.h"
#include "ui/TaveloButton.h"

#include <QSlider>

namespace {

class FrameControlsTest : public PanelFixture {
protected:
    void SetUp() override { addPhotos({QStringLiteral("one")}); }
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const { return find(name)->isVisibleTo(&panel); }

    FrameControls panel{bindings};
};

struct WhitespaceCase {
    int choice;
    double scale;
    double y;
    qsizetype steps;
};

class WhitespaceLayouts : public FrameControlsTest, public ::testing::WithParamInterface<WhitespaceCase> {};

TEST_P(WhitespaceLayouts, SetScaleAndPositionAndUnlockInOneStep)
{
    const WhitespaceCase& c = GetParam();
    prepare([](FrameSettings& s) {
        s.scale = 0.5;
        s.x = 0.3;
        s.y = 0.2;
        s.lockX = true;
        s.lockY = true;
        s.border = 0.02;
    });
    const FrameSettings before = current();
    choose(find<QComboBox>("frame-whitespace"), c.choice);
    EXPECT_EQ(state.whitespace(), c.choice);
    EXPECT_EQ(steps(), c.steps);
    FrameSettings expected = before;
    if (c.steps) {
        expected.scale = c.scale;
        expected.y = c.y;
        expected.x = 0;
        expected.lockX = expected.lockY = false;
    }
    EXPECT_EQ(current(), expected);
    if (c.steps) {
        model.undo();
        EXPECT_EQ(current(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WhitespaceLayouts,
                         ::testing::Values(WhitespaceCase{0, 0.82, 0, 1}, WhitespaceCase{1, 0.6, 0.15, 1},
                                           WhitespaceCase{2, 0.6, -0.15, 1}, WhitespaceCase{3, 0, 0, 0}));

struct StyleCase {
    FrameStyle style;
    bool film;
    bool instant;
    bool innerBorder;
};

class FrameStyles : public FrameControlsTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(FrameStyles, ShowTheRowsOfTheStyle)
{
    const StyleCase& c = GetParam();
    bindings.set(Fields::style, c.style); // what the inspector's style picker calls
    EXPECT_EQ(shown("film-family"), c.film);
    EXPECT_EQ(shown("instant-paper-kind"), c.instant);
    EXPECT_EQ(shown("frame-inner-border"), c.innerBorder);
    EXPECT_EQ(shown("frame-inner-border-color"), c.innerBorder);
    EXPECT_EQ(shown("frame-palette"), c.innerBorder);
    EXPECT_TRUE(shown("frame-whitespace"));
    EXPECT_TRUE(shown("frame-photo-size"));
}

INSTANTIATE_TEST_SUITE_P(Styles, FrameStyles,
                         ::testing::Values(StyleCase{FrameStyle::simple, false, false, true},
                                           StyleCase{FrameStyle::instant, false, true, true},
                                           StyleCase{FrameStyle::film, true, false, false},
                                           StyleCase{FrameStyle::cinema, false, false, true}));

TEST_F(FrameControlsTest, SliderDragIsOneStepThatUndoesToTheValueBeforeIt)
{
    prepare([](FrameSettings& s) { s.scale = 0.2; });
    auto* size = find<PercentSlider>("frame-photo-size");
    EXPECT_EQ(size->valueText(), QStringLiteral("20%"));
    QSlider* s = size->slider();
    s->setSliderDown(true);
    for (int p = 2000; p <= 5600; p += 400)
        s->setSliderPosition(p);
    s->setSliderDown(false);
    EXPECT_NEAR(current().scale, 0.1 + 0.9 * 0.56, 1e-9);
    EXPECT_EQ(steps(), 1);
    model.undo();
    EXPECT_EQ(current().scale, 0.2);
}

TEST_F(FrameControlsTest, KeyboardOnASliderIsUndoableToo)
{
    auto* border = find<PercentSlider>("frame-inner-border");
    QTest::keyClick(border->slider(), Qt::Key_Right);
    QTest::keyClick(border->slider(), Qt::Key_Right);
    EXPECT_NEAR(current().border, 0.006 + 2 * 0.0004, 1e-3);
    EXPECT_EQ(steps(), 1);
    model.undo();
    EXPECT_EQ(current().border, FrameSettings{}.border);
}

TEST_F(FrameControlsTest, SliderRangesBoundTheValues)
{
    QSlider* size = find<PercentSlider>("frame-photo-size")->slider();
    size->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(current().scale, 0.1);
    size->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(current().scale, 1.0);
    QSlider* border = find<PercentSlider>("frame-inner-border")->slider();
    border->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(current().border, 0.04);
    border->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(current().border, 0.0);
}

TEST_F(FrameControlsTest, PhotoColourBecomesTheInnerBorderColour)
{
    deliverPalette({Ink{0.9, 0.1, 0.4}});
    find<PaletteRow>("frame-palette")->swatches().first()->click();
    EXPECT_EQ(current().borderColor, (Ink{0.9, 0.1, 0.4}));
    EXPECT_EQ(current().color, FrameSettings{}.color);
    EXPECT_EQ(steps(), 1);
}

TEST_F(FrameControlsTest, WhitespacePickerFollowsTheViewState)
{
    const FrameSettings before = current();
    state.setWhitespace(2);
    EXPECT_EQ(find<QComboBox>("frame-whitespace")->currentData().toInt(), 2);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(current(), before);
}

} // namespace
