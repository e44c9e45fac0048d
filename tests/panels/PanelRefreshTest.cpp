#include "PanelFixture.h"

#include "panels/AlignmentControls.h"
#include "panels/BackgroundControls.h"
#include "panels/CanvasControls.h"
#include "panels/FrameControls.h"
#include "panels/InformationControls.h"
#include "ui/controls/PercentSlider.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Every panel at once, as the inspector shows them.
class PanelRefreshTest : public PanelFixture {
protected:
    void SetUp() override
    {
        photos = addPhotos({QStringLiteral("one"), QStringLiteral("two")});
        auto* column = new QVBoxLayout(&host);
        column->addWidget(new CanvasControls(bindings));
        column->addWidget(new BackgroundControls(bindings));
        column->addWidget(new FrameControls(bindings));
        column->addWidget(new AlignmentControls(bindings));
        column->addWidget(new InformationControls(bindings));
    }
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return host.findChild<T*>(QString::fromLatin1(name));
    }

    QList<PhotoItem> photos;
    QWidget host;
};

TEST_F(PanelRefreshTest, SelectingAnotherPhotoShowsItsValuesAndWritesNothing)
{
    // The second photo holds values the controls cannot take as they are:
    // a photo size beyond the slider, a frame number beyond the roll, a custom ratio.
    FrameSettings odd;
    odd.preset = CanvasPreset::custom;
    odd.customWidth = 2.5;
    odd.scale = 1.7;
    odd.border = 0.09;
    odd.background = Backdrop::gradient;
    odd.style = FrameStyle::film;
    odd.x = 1; // beyond the position slider
    odd.lockY = true;
    for (TextLayer& layer : odd.layers)
        layer.visible = true;
    odd.layers[2].rotation = 45.0;         // neither orientation choice
    odd.layers[4].size = 0.3;              // beyond the text size slider
    odd.layers[5].fontStyle = QStringLiteral("gothic"); // no font choice
    odd.layers[0].text = QStringLiteral("canon");       // no listed brand
    odd.layers = odd.layers.first(6);      // no capture-date layer
    odd.film = filmWith([&](FilmOptions& f) {
        f.format = FilmFormat::medium69;
        f.number = 40;
        f.topLabel = QStringLiteral("X");
    });
    model.select(photos[1].id);
    model.update(odd);
    model.select(photos[0].id);
    const QList<PhotoItem> before = model.photos();
    const auto lastCheckpoint = state.lastCheckpoint();

    model.select(photos[1].id);
    EXPECT_EQ(find<PercentSlider>("frame-photo-size")->valueText(), QStringLiteral("170%"));
    EXPECT_EQ(find<QLineEdit>("canvas-custom-width")->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(find("film-format")->isVisibleTo(&host));
    EXPECT_EQ(find<PercentSlider>("placement-x")->valueText(), QStringLiteral("100%"));
    model.select(photos[0].id);
    model.select(photos[1].id);

    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(model.photos()[i].settings, before[i].settings) << i;
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(state.lastCheckpoint(), lastCheckpoint);
}

} // namespace
