#include "document/EditorModel.h"
#include "document/Ink.h"
#include "imaging/RenderTestSupport.h"
#include "support/AppearanceSupport.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/PaletteRow.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSlider.h"
#include "ui/style/Theme.h"

#include <QSlider>

#include <gtest/gtest.h>

// The shared controls read on the panel surface in both appearances: the
// widget style's own drawing left slider grooves and swatch rims all but
// invisible on the dark surface.

namespace {

// Each case runs in the light and in the dark appearance.
class ControlContrast : public ::testing::TestWithParam<bool> {
protected:
    ScopedAppearance appearance{GetParam()};
    const QColor surface = Theme::color(Theme::surface);
};

} // namespace

TEST_P(ControlContrast, SliderTrackAndKnobStandOutFromTheSurface)
{
    TaveloSlider slider;
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(240, slider.sizeHint().height());
    const QImage shown = renderOver(slider, surface);
    const int mid = slider.height() / 2;

    // Past the knob the track is the rest colour, before it the accent.
    EXPECT_GE(contrast(QColor(shown.pixel(200, mid)), surface), 2.0);
    EXPECT_TRUE(RenderTest::near(Theme::color(Theme::accent), shown.pixel(30, mid), 8));
    // Somewhere on the knob the contrast is strong.
    EXPECT_GE(strongestContrast(shown, QRect(110, 0, 20, slider.height()), surface), 3.0);
    // Nothing of the track shows above or below it.
    EXPECT_LE(contrast(QColor(shown.pixel(200, 1)), surface), 1.05);

    // A disabled slider keeps its track but drops the accent.
    slider.setEnabled(false);
    const QImage disabled = renderOver(slider, surface);
    EXPECT_FALSE(RenderTest::near(Theme::color(Theme::accent), disabled.pixel(30, mid), 30));
    EXPECT_GE(contrast(QColor(disabled.pixel(200, mid)), surface), 2.0);
}

TEST_P(ControlContrast, SwatchesAndWellsInTheSurfaceColourStillShow)
{
    ScopedLanguage english("en");

    // A photo colour that is the surface's own.
    auto previews = std::make_shared<FakePreviewSource>();
    EditorModel model(false, testOptions(previews));
    model.append({makePhoto(QStringLiteral("a"))});
    previews->complete(0, [&](PreviewImages& images) {
        images.palette = {Ink::fromColor(surface), Ink::fromColor(Qt::red)};
    });
    PaletteRow row(model, [](const Ink&) {});
    row.resize(row.sizeHint().expandedTo(QSize(300, 80)));
    ASSERT_EQ(2, row.swatches().size());
    TaveloButton* swatch = row.swatches().first();
    const QImage shownRow = renderOver(row, surface);
    EXPECT_GE(strongestContrast(shownRow, swatch->geometry(), surface), 3.0);

    // The colour well of a text or ink colour set to the surface's colour.
    ColourWell well;
    well.setColor(surface);
    well.resize(well.sizeHint());
    EXPECT_GE(strongestContrast(renderOver(well, surface), well.rect(), surface), 3.0);
}

TEST_P(ControlContrast, ADisabledPercentSliderShowsItsValueInTheSecondaryInk)
{
    PercentSlider slider;
    slider.setTitle(QStringLiteral("Vertical position"));
    slider.setRange(-0.45, 0.45);
    slider.setValue(0.15);
    slider.resize(320, slider.sizeHint().height());
    slider.QWidget::show(); // lays the title and the value out
    QWidget* value = slider.findChild<QWidget*>(QStringLiteral("percent-value"));
    ASSERT_NE(nullptr, value);
    const QRect area(value->mapTo(&slider, QPoint()), value->size());
    // The digits' pixel that stands out most from the surface is the text colour.
    const auto textColour = [&](const QImage& image) {
        QColor strongest = surface;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (contrast(QColor(image.pixel(x, y)), surface) > contrast(strongest, surface))
                    strongest = QColor(image.pixel(x, y));
        return strongest;
    };
    EXPECT_TRUE(RenderTest::near(Theme::color(Theme::accent), textColour(renderOver(slider, surface)).rgb(), 12));
    slider.setEnabled(false);
    const QColor disabled = textColour(renderOver(slider, surface));
    EXPECT_TRUE(RenderTest::near(Theme::color(Theme::inkSecondary), disabled.rgb(), 12))
        << disabled.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Appearances, ControlContrast, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });
