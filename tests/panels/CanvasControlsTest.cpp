#include "PanelFixture.h"

#include "panels/CanvasControls.h"

#include <QLineEdit>

namespace {

class CanvasControlsTest : public PanelFixture {
protected:
    void SetUp() override { addPhotos({QStringLiteral("one")}); }
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    // Types `text` into a term field and commits it.
    void type(const char* field, const QString& text)
    {
        auto* line = find<QLineEdit>(field);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
    bool customRowShown() const { return find("canvas-custom-width")->isVisibleTo(&panel); }

    CanvasControls panel{bindings};
};

TEST_F(CanvasControlsTest, CustomTermsGiveTheRatioAndComeBackAfterAnotherPreset)
{
    EXPECT_FALSE(customRowShown());
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("custom"));
    EXPECT_TRUE(customRowShown());
    struct Case {
        const char* width;
        const char* height;
        double ratio;
    };
    for (const Case& c : {Case{"16", "9", 16.0 / 9}, Case{"2", "0.5", 2.0}, Case{"100", "1", 5.0}}) {
        type("canvas-custom-width", QString::fromLatin1(c.width));
        type("canvas-custom-height", QString::fromLatin1(c.height));
        EXPECT_DOUBLE_EQ(current().ratio(QSizeF(4000, 3000)), c.ratio) << c.width << ":" << c.height;
    }
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("square"));
    EXPECT_FALSE(customRowShown());
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("custom"));
    EXPECT_EQ(find<QLineEdit>("canvas-custom-width")->text(), QStringLiteral("100"));
    EXPECT_EQ(current().customHeight, 1.0);
}

TEST_F(CanvasControlsTest, RefusesTermsThatAreNotFinitePositiveNumbers)
{
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("custom"));
    type("canvas-custom-width", QStringLiteral("5"));
    const qsizetype before = steps();
    for (const char* text : {"0", "-2", "abc", "inf", "nan", "1e999", ""}) {
        type("canvas-custom-width", QString::fromLatin1(text));
        EXPECT_EQ(current().customWidth, 5.0) << text;
        EXPECT_EQ(find<QLineEdit>("canvas-custom-width")->text(), QStringLiteral("5")) << text;
    }
    EXPECT_EQ(steps(), before);
}

TEST_F(CanvasControlsTest, EachControlWritesItsFieldWithCoalescedSteps)
{
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("custom"));
    advance(300);
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("story"));
    EXPECT_EQ(steps(), 1); // two picks of the same control within a second
    advance(2000);
    choose(find<QComboBox>("canvas-preset"), QStringLiteral("custom"));
    type("canvas-custom-width", QStringLiteral("3.5"));
    advance(200);
    type("canvas-custom-width", QStringLiteral("3.25"));
    advance(200);
    type("canvas-custom-height", QStringLiteral("2"));
    EXPECT_EQ(steps(), 4); // preset, width run, height
    const FrameSettings s = current();
    EXPECT_EQ(s.preset, CanvasPreset::custom);
    EXPECT_EQ(s.customWidth, 3.25);
    EXPECT_EQ(s.customHeight, 2.0);
    EXPECT_EQ(s.scale, FrameSettings{}.scale);
}

TEST_F(CanvasControlsTest, WithoutAPhotoShowsTheDefaultPresetAndNoCustomRow)
{
    prepare([](FrameSettings& s) { s.preset = CanvasPreset::custom; });
    EXPECT_TRUE(customRowShown());
    model.setSelected(std::nullopt);
    EXPECT_FALSE(customRowShown());
    EXPECT_EQ(find<QComboBox>("canvas-preset")->currentData().toString(), QStringLiteral("red"));
}

} // namespace
