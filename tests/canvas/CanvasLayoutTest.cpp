/*
 * Tests CanvasLayout: how the canvas fits inside the area with margins, and which handles the
 * canvas offers. Handles must match the rectangles CompositionRenderer draws, be at least 28 px,
 * turn with rotated text and be hit-tested with layers above the photo. The fixture hides every
 * layer of a 3000 x 2000 photo on a 600 x 800 canvas, so each test shows only what it needs.
 */
#include "canvas/CanvasLayout.h"

#include "imaging/render/CompositionRenderer.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasLayout, FitsTheCanvasInsideTheMargins)
{
    struct Case {
        QSizeF area;
        double ratio;
        QSizeF canvas;
    };
    // A margin of 20 px is kept on each side. For 1000 x 800 at ratio 0.75, the height limit of
    // 760 gives a width of 570. At ratio 2.0, the width limit of 960 gives a height of 480. When
    // the margins leave no room, the result has a long side of 1.
    for (const Case& c : {Case{QSizeF(1000, 800), 0.75, QSizeF(570, 760)}, Case{QSizeF(1000, 800), 2.0, QSizeF(960, 480)},
                          Case{QSizeF(30, 30), 0.75, QSizeF(0.75, 1)}, Case{QSizeF(30, 30), 2.0, QSizeF(1, 0.5)},
                          Case{QSizeF(0, 0), 1.0, QSizeF(1, 1)}}) {
        const QSizeF fitted = CanvasLayout::fittedSize(c.area, c.ratio);
        EXPECT_DOUBLE_EQ(fitted.width(), c.canvas.width()) << c.area.width() << " " << c.ratio;
        EXPECT_DOUBLE_EQ(fitted.height(), c.canvas.height()) << c.area.width() << " " << c.ratio;
    }
}

class CanvasHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        item.id = QUuid::createUuid();
        item.width = 3000;
        item.height = 2000;
        for (TextLayer& layer : item.settings.layers)
            layer.visible = false;
    }
    TextLayer& layer(int index) { return item.settings.layers[index]; }
    QList<CanvasLayout::Handle> handles() const { return CanvasLayout::handles(item, canvas); }
    // This searches cached, so a test must set cached from handles() before calling it.
    const CanvasLayout::Handle* handleOf(const QString& id) const
    {
        for (const CanvasLayout::Handle& h : cached)
            if (h.id == id)
                return &h;
        return nullptr;
    }

    PhotoItem item;
    const QSizeF canvas{600, 800};
    QList<CanvasLayout::Handle> cached;
};

// The brand has text but is hidden, and the model is shown but empty, so neither gets a handle.
// The logo counts through its image. That leaves the photo first, then the watermark and the
// title.
TEST_F(CanvasHandles, OnlyLayersTheCompositorDrawsGetHandles)
{
    layer(LayerIndex::brand).text = QStringLiteral("A very long brand line that stays hidden");
    layer(LayerIndex::model).visible = true; // shown but empty
    layer(LayerIndex::watermark).visible = true;
    layer(LayerIndex::watermark).imageFile = QStringLiteral("logo.png");
    layer(LayerIndex::watermark).imageAspect = 2;
    layer(LayerIndex::title).visible = true;
    layer(LayerIndex::title).text = QStringLiteral("Title");
    cached = handles();

    ASSERT_EQ(cached.size(), 3);
    EXPECT_TRUE(cached.at(0).isPhoto());
    EXPECT_EQ(cached.at(1).id, QStringLiteral("watermark"));
    EXPECT_EQ(cached.at(2).id, QStringLiteral("title"));
    EXPECT_EQ(cached.at(2).layer, LayerIndex::title);

    const QRectF photo = CompositionRenderer::photoRect(item, item.settings, canvas);
    EXPECT_EQ(cached.at(0).centre, photo.center());
    EXPECT_EQ(cached.at(0).size, photo.size());
    const QRectF logo = CompositionRenderer::textRect(layer(LayerIndex::watermark), canvas);
    EXPECT_EQ(cached.at(1).centre, logo.center());
    EXPECT_EQ(cached.at(1).size, logo.size());
}

// The date's drawn box is under 28 px both ways. The handle grows to 28 x 28 around the same
// centre.
TEST_F(CanvasHandles, SmallLayersGetAHandleOfAtLeast28)
{
    TextLayer& date = layer(LayerIndex::date);
    date.visible = true;
    date.text = QStringLiteral(".");
    date.size = 0.004;
    const QRectF box = CompositionRenderer::textRect(date, canvas);
    ASSERT_LT(box.width(), 28);
    ASSERT_LT(box.height(), 28);
    cached = handles();
    const CanvasLayout::Handle* h = handleOf(QStringLiteral("date"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, QSizeF(28, 28));
    EXPECT_EQ(h->centre, box.center());
}

// At 90°, points along the long side now lie vertically. handleAt picks the title there, since
// layers sit above the photo. Beside the title it picks the photo. At (2, 2), outside both, it
// returns -1.
TEST_F(CanvasHandles, RotatedHandleCoversTheTurnedBoxAndSitsAboveThePhoto)
{
    TextLayer& title = layer(LayerIndex::title);
    title.visible = true;
    title.text = QStringLiteral("A wide caption line");
    title.x = 0.5;
    title.y = 0.5;
    title.rotation = 90;
    cached = handles();
    const CanvasLayout::Handle* h = handleOf(QStringLiteral("title"));
    ASSERT_NE(h, nullptr);
    ASSERT_GT(h->size.width(), 3 * h->size.height());
    EXPECT_EQ(h->rotation, 90);

    const QPointF c = h->centre;
    const double along = h->size.width() * 0.45;
    // Turned a quarter: the long side now runs vertically.
    EXPECT_TRUE(h->contains(c + QPointF(0, along)));
    EXPECT_FALSE(h->contains(c + QPointF(along, 0)));
    EXPECT_EQ(cached.at(CanvasLayout::handleAt(cached, c + QPointF(0, along))).id, QStringLiteral("title"));
    // Beside the turned text the photo underneath takes the press.
    EXPECT_TRUE(cached.at(CanvasLayout::handleAt(cached, c + QPointF(along, 0))).isPhoto());
    EXPECT_EQ(CanvasLayout::handleAt(cached, QPointF(2, 2)), -1);

    // With no rotation set, the handle reports 0 and covers the horizontal point again.
    title.rotation.reset();
    cached = handles();
    EXPECT_EQ(handleOf(QStringLiteral("title"))->rotation, 0);
    EXPECT_TRUE(handleOf(QStringLiteral("title"))->contains(c + QPointF(along, 0)));
}

} // namespace
