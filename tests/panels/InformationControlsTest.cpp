#include "PanelFixture.h"

#include "panels/InformationControls.h"
#include "panels/TextLayerSection.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/GrowingTextField.h"
#include "ui/controls/PaletteRow.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSlider>

namespace {

class InformationControlsTest : public PanelTest<InformationControls> {
public:
    void SetUp() override
    {
        addPhotos({QStringLiteral("one")});
        prepare([](FrameSettings& s) {
            for (TextLayer& layer : s.layers)
                layer.visible = true;
            s.layers[0].text = QStringLiteral("SONY");
            s.layers[3].imageFile = QStringLiteral("logo.png");
            s.layers[3].imageAspect = 2.0;
            s.layers[5].x = 0.2;
            s.layers[6].text = QStringLiteral("2026.09.22");
        });
    }
    int sectionCount() const { return int(panel.findChildren<TextLayerSection*>().size()); }

};

using LayerCase = ActionCase<InformationControlsTest>;

class LayerActions : public InformationControlsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerActions, WriteTheirFieldWithTheirUndoSteps)
{
    expectAction<InformationControlsTest>(*this, GetParam());
}

using T = InformationControlsTest;
INSTANTIATE_TEST_SUITE_P(
    Controls, LayerActions,
    ::testing::Values(
        LayerCase{"visibility", [](T& t) { t.find<TaveloToggle>("layer-visible-1")->click(); },
                  [](FrameSettings& s) { s.layers[1].visible = false; }, 1},
        LayerCase{"typingARun", [](T& t) { QTest::keyClicks(t.find("layer-text-5"), QStringLiteral(" & co")); },
                  [](FrameSettings& s) { s.layers[5].text = QStringLiteral(" & co"); }, 1},
        LayerCase{"brandFromTheList",
                  [](T& t) { T::choose(t.find<QComboBox>("layer-brand"), QStringLiteral("Nikon")); },
                  [](FrameSettings& s) { s.layers[0].text = QStringLiteral("Nikon"); }, 1},
        LayerCase{"font", [](T& t) { T::choose(t.find<QComboBox>("layer-font-2"), QStringLiteral("mono")); },
                  [](FrameSettings& s) { s.layers[2].fontStyle = QStringLiteral("mono"); }, 1},
        LayerCase{"verticalOrientation", [](T& t) { T::choose(t.find<QComboBox>("layer-orientation-4"), 90.0); },
                  [](FrameSettings& s) { s.layers[4].rotation = 90.0; }, 1},
        LayerCase{"orientationAlreadySet", [](T& t) { T::choose(t.find<QComboBox>("layer-orientation-4"), 0.0); },
                  [](FrameSettings&) {}, 0},
        LayerCase{"centring", [](T& t) { t.find<TaveloButton>("layer-center-5")->click(); },
                  [](FrameSettings& s) { s.layers[5].x = 0.5; }, 1},
        LayerCase{"photoColour",
                  [](T& t) {
                      t.deliverPalette({Ink{0.3, 0.6, 0.9}});
                      t.find<PaletteRow>("layer-palette-2")->swatches().first()->click();
                  },
                  [](FrameSettings& s) {
                      s.layers[2].ink = Ink{0.3, 0.6, 0.9};
                  },
                  1},
        LayerCase{"sizeDrag",
                  [](T& t) {
                      QSlider* size = t.find<PercentSlider>("layer-size-1")->slider();
                      size->setSliderDown(true);
                      size->setSliderPosition(5000);
                      size->setSliderPosition(10000);
                      size->setSliderDown(false);
                  },
                  [](FrameSettings& s) { s.layers[1].size = 0.08; }, 1},
        LayerCase{"removeLogoImage", [](T& t) { t.find<TaveloButton>("layer-remove-image")->click(); },
                  [](FrameSettings& s) { s.layers[3].imageFile.reset(); }, 1},
        LayerCase{"dateFormat", [](T& t) { t.find<QMenu>("layer-date-menu")->actions().at(2)->trigger(); },
                  [](FrameSettings& s) { s.layers[6].text = QStringLiteral("09/22/26"); }, 1}),
    caseName);

TEST_F(InformationControlsTest, TextColourDialogIsOneStepPerLayerAndCancelLeavesNone)
{
    auto* well = find<ColourWell>("layer-color-4");
    well->click();
    well->dialog()->setCurrentColor(QColor(250, 0, 0));
    well->dialog()->reject();
    EXPECT_EQ(current().layers[4].ink, FrameSettings{}.layers[4].ink);
    EXPECT_EQ(steps(), 0);
    well->click();
    well->dialog()->setCurrentColor(QColor(0, 0, 250));
    well->dialog()->accept();
    EXPECT_EQ(current().layers[4].ink.toColor(), QColor(0, 0, 250));
    EXPECT_EQ(current().layers[5].ink, FrameSettings{}.layers[5].ink);
    EXPECT_EQ(steps(), 1);
}

TEST_F(InformationControlsTest, RemovingTheLogoReloadsThePreviewAndUndoBringsItBack)
{
    const size_t loads = previews->count();
    find<TaveloButton>("layer-remove-image")->click();
    EXPECT_EQ(previews->count(), loads + 1);
    EXPECT_FALSE(shown("layer-remove-image"));
    model.undo();
    EXPECT_EQ(current().layers[3].imageFile, QStringLiteral("logo.png"));
    EXPECT_TRUE(shown("layer-remove-image"));
}

TEST_F(InformationControlsTest, HiddenLayersShowOnlyTheirSwitchAndTheLogoImport)
{
    prepare([](FrameSettings& s) {
        for (TextLayer& layer : s.layers)
            layer.visible = false;
    });
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(shown(QStringLiteral("layer-visible-%1").arg(i)));
        EXPECT_FALSE(shown(QStringLiteral("layer-text-%1").arg(i)));
        EXPECT_FALSE(shown(QStringLiteral("layer-font-%1").arg(i)));
    }
    EXPECT_TRUE(shown("import-personal-logo"));
    EXPECT_TRUE(shown("layer-logo-note"));
    EXPECT_FALSE(shown("layer-remove-image"));
    EXPECT_TRUE(shown("layers-closing-note"));
    find<TaveloButton>("import-personal-logo")->click();
    EXPECT_EQ(state.importMode(), ImportMode::logo);
    EXPECT_TRUE(state.filePicker());
    EXPECT_EQ(steps(), 0);
}

TEST_F(InformationControlsTest, SectionsFollowTheNumberOfLayers)
{
    EXPECT_EQ(sectionCount(), 7);
    EXPECT_EQ(TextLayerSection::layerTitle(3), QStringLiteral("Custom Logo / watermark"));
    prepare([](FrameSettings& s) {
        TextLayer extra;
        extra.id = QStringLiteral("extra");
        extra.visible = true;
        s.layers.append(extra);
    });
    EXPECT_EQ(sectionCount(), 8);
    EXPECT_EQ(TextLayerSection::layerTitle(7), QString());
    prepare([](FrameSettings& s) { s.layers = s.layers.first(5); });
    EXPECT_EQ(sectionCount(), 5);
    for (auto* field : panel.findChildren<GrowingTextField*>())
        EXPECT_NE(field->placeholderText(), QStringLiteral("Enter capture date"));
    model.setSelected(std::nullopt);
    EXPECT_EQ(sectionCount(), 7);
}

TEST_F(InformationControlsTest, DateHelpersSwapWithTheText)
{
    EXPECT_TRUE(shown("layer-date-format"));
    EXPECT_FALSE(shown("layer-date-hint"));
    auto* field = find<GrowingTextField>("layer-text-6");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Enter capture date"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(current().layers[6].text, QString());
    EXPECT_FALSE(shown("layer-date-format"));
    EXPECT_TRUE(shown("layer-date-hint"));
}

TEST_F(InformationControlsTest, BrandPickerOffersTheTextAsItIs)
{
    auto* brand = find<QComboBox>("layer-brand");
    EXPECT_EQ(brand->currentText(), QStringLiteral("SONY"));
    EXPECT_EQ(brand->count(), 13);
    prepare([](FrameSettings& s) { s.layers[0].text = QStringLiteral("canon"); });
    EXPECT_EQ(brand->currentIndex(), 0);
    EXPECT_EQ(brand->itemText(0), QStringLiteral("Auto / custom text"));
    EXPECT_EQ(brand->itemData(0).toString(), QStringLiteral("canon"));
}

TEST_F(InformationControlsTest, ChoosingALayerForEditingScrollsItsSectionIntoView)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(380, 300);
    auto* page = new QWidget;
    panel.setParent(page);
    auto* column = new QVBoxLayout(page);
    column->addWidget(&panel);
    area.setWidget(page);
    area.show();
    settle();
    ASSERT_EQ(area.verticalScrollBar()->value(), 0);
    state.setSelectedLayerID(QStringLiteral("date"));
    settle();
    auto* date = find("layer-section-6");
    const QPoint top = date->mapTo(area.viewport(), QPoint(0, 0));
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    EXPECT_GE(top.y(), 0);
    EXPECT_LT(top.y(), area.viewport()->height());
    panel.setParent(nullptr); // the fixture owns it
}

TEST_F(InformationControlsTest, OrientationOutsideTheTwoChoicesMarksNeither)
{
    prepare([](FrameSettings& s) { s.layers[2].rotation = 45.0; });
    EXPECT_EQ(find<QComboBox>("layer-orientation-2")->currentIndex(), -1);
}

} // namespace
