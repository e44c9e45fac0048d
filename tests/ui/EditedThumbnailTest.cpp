#include "ui/controls/EditedThumbnail.h"

#include "imaging/pipeline/ThumbnailCache.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Decodes into flat colours and counts them; files whose name holds
// "missing" fail, files named "slow*" wait until the test lets them go.
class CountingCache {
public:
    ThumbnailCache cache{1 << 24, 2, [this](const ThumbnailCache::Key& key, const PhotoItem*) {
                             ++decodes;
                             if (key.file.startsWith(QLatin1String("slow")))
                                 while (!released.load())
                                     QThread::msleep(1);
                             if (key.file.contains(QLatin1String("missing")))
                                 return QImage();
                             QImage image(40, 30, QImage::Format_RGB32);
                             image.fill(key.kind == ThumbnailCache::Kind::blurred ? Qt::blue : Qt::red);
                             return image;
                         }};
    std::atomic<int> decodes{0};
    std::atomic<bool> released{false};
    // A failed test must not leave a decode waiting forever.
    ~CountingCache() { released = true; }
};

class EditedThumbnailTest : public ::testing::Test {
protected:
    EditedThumbnailTest()
    {
        item = makePhoto(QStringLiteral("Harbour"));
        item.settings.background = Backdrop::gradient;
    }

    EditedThumbnail& show()
    {
        view = std::make_unique<EditedThumbnail>(item, nullptr, &fake.cache);
        view->resize(120, 120);
        view->show();
        return *view;
    }
    void change(const std::function<void(FrameSettings&)>& edit)
    {
        edit(item.settings);
        view->setItem(item);
    }
    // Lets every started decode arrive.
    void drain()
    {
        fake.cache.waitForIdle();
        settle();
        settle();
    }

    CountingCache fake;
    PhotoItem item;
    std::unique_ptr<EditedThumbnail> view;
};

} // namespace

TEST(EditedThumbnailKeys, FollowTheFilesBehindEachImage)
{
    PhotoItem item = makePhoto(QStringLiteral("P"));
    item.file = QStringLiteral("p.jpg");
    struct Case {
        Backdrop kind;
        std::optional<QString> backgroundFile;
        const char* expected;
    };
    for (const Case& c : {Case{Backdrop::solid, std::nullopt, "p.jpg|solid|"},
                          Case{Backdrop::gradient, std::nullopt, "p.jpg|gradient|"},
                          Case{Backdrop::blur, std::nullopt, "p.jpg|blur|"},
                          Case{Backdrop::image, QStringLiteral("bg.png"), "p.jpg|image|bg.png"}}) {
        item.settings.background = c.kind;
        item.settings.backgroundFile = c.backgroundFile;
        EXPECT_EQ(EditedThumbnail::backgroundKey(item), QString::fromLatin1(c.expected));
    }

    EXPECT_EQ(EditedThumbnail::watermarkKey(item), std::nullopt);
    item.settings.layers[LayerIndex::watermark].imageFile = QStringLiteral("logo.png");
    EXPECT_EQ(EditedThumbnail::watermarkKey(item), QStringLiteral("logo.png"));
    // Found by its id, not by its place.
    std::swap(item.settings.layers[0], item.settings.layers[LayerIndex::watermark]);
    EXPECT_EQ(EditedThumbnail::watermarkKey(item), QStringLiteral("logo.png"));
}

TEST(EditedThumbnailKeys, FrameIsTheLargestBoxOfItsRatioCentred)
{
    struct Case {
        QSizeF space;
        double ratio;
        QRectF expected;
    };
    for (const Case& c : {Case{{200, 100}, 0.75, {62.5, 0, 75, 100}}, Case{{100, 200}, 2.0, {0, 75, 100, 50}},
                          Case{{46, 46}, 1.0, {0, 0, 46, 46}}})
        EXPECT_EQ(EditedThumbnail::surface(c.space, c.ratio), c.expected) << c.ratio;
}

TEST_F(EditedThumbnailTest, DecodesOnlyWhenAFileBehindAnImageChanges)
{
    EditedThumbnail& thumbnail = show();
    EXPECT_EQ(thumbnail.phase(), EditedThumbnail::Phase::loading);
    drain();
    ASSERT_EQ(thumbnail.phase(), EditedThumbnail::Phase::shown);
    ASSERT_EQ(fake.decodes.load(), 1); // the photo; a gradient needs no image

    struct Step {
        const char* what;
        std::function<void(FrameSettings&)> edit;
        int decodes;
        bool background;
        bool logo;
    };
    const Step steps[] = {
        {"colour", [](FrameSettings& s) { s.color = Ink{0.9, 0.1, 0.1}; }, 0, false, false},
        {"text", [](FrameSettings& s) { s.layers[LayerIndex::title].text = QStringLiteral("New"); }, 0, false, false},
        {"gradient to blur", [](FrameSettings& s) { s.background = Backdrop::blur; }, 1, true, false},
        {"blur to solid", [](FrameSettings& s) { s.background = Backdrop::solid; }, 0, false, false},
        {"solid to gradient", [](FrameSettings& s) { s.background = Backdrop::gradient; }, 0, false, false},
        {"logo added", [](FrameSettings& s) { s.layers[LayerIndex::watermark].imageFile = QStringLiteral("logo.png"); },
         1, false, true},
        {"logo removed", [](FrameSettings& s) { s.layers[LayerIndex::watermark].imageFile.reset(); }, 0, false, false},
    };
    for (const Step& step : steps) {
        const int before = fake.decodes.load();
        change(step.edit);
        drain();
        EXPECT_EQ(fake.decodes.load() - before, step.decodes) << step.what;
        EXPECT_EQ(!thumbnail.background().isNull(), step.background) << step.what;
        EXPECT_EQ(!thumbnail.watermark().isNull(), step.logo) << step.what;
        EXPECT_EQ(thumbnail.phase(), EditedThumbnail::Phase::shown) << step.what;
    }
}

TEST_F(EditedThumbnailTest, ShowsTheFrameDrawnOverItsRatio)
{
    item.settings.preset = CanvasPreset::square;
    EditedThumbnail& thumbnail = show();
    thumbnail.resize(200, 100);
    drain();
    ASSERT_EQ(thumbnail.phase(), EditedThumbnail::Phase::shown);
    EXPECT_EQ(thumbnail.surfaceRect(), QRectF(50, 0, 100, 100));

    QImage shot(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    thumbnail.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The red photo in the middle of the square, nothing beside the square.
    const QColor middle = shot.pixelColor(100, 50);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(shot.pixelColor(10, 50).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(190, 50).alpha(), 0);
}

TEST_F(EditedThumbnailTest, MissingPhotoShowsTheErrorGlyphNamedByThePhoto)
{
    item.file = QStringLiteral("missing-1.jpg");
    EditedThumbnail& thumbnail = show();
    drain();
    EXPECT_EQ(thumbnail.phase(), EditedThumbnail::Phase::failed);
    EXPECT_EQ(thumbnail.toolTip(), QStringLiteral("Harbour"));

    QImage shot(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    thumbnail.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int marked = 0;
    for (int y = 50; y < 70; ++y)
        for (int x = 50; x < 70; ++x)
            marked += shot.pixelColor(x, y).alpha() > 0;
    EXPECT_GT(marked, 20) << "the glyph is drawn in the middle";

    // A readable file replaces the glyph with the photo.
    item.file = QStringLiteral("found.jpg");
    thumbnail.setItem(item);
    drain();
    EXPECT_EQ(thumbnail.phase(), EditedThumbnail::Phase::shown);
    EXPECT_TRUE(thumbnail.toolTip().isEmpty());
}

// A photo found unreadable after its indicator was drawn (a library file
// cut short) is drawn again: the screen never keeps a frozen indicator.
TEST_F(EditedThumbnailTest, APhotoFoundUnreadableLaterReplacesTheIndicatorOnScreen)
{
    item.file = QStringLiteral("slow-missing.jpg");
    EditedThumbnail& thumbnail = show();
    settle();
    ASSERT_EQ(thumbnail.phase(), EditedThumbnail::Phase::loading);
    fake.released = true;
    drain();
    ASSERT_EQ(thumbnail.phase(), EditedThumbnail::Phase::failed);

    const QImage onScreen = thumbnail.screen()->grabWindow(thumbnail.winId()).toImage();
    const QImage drawnNow = thumbnail.grab().toImage();
    EXPECT_TRUE(onScreen.convertToFormat(QImage::Format_RGB32) == drawnNow.convertToFormat(QImage::Format_RGB32))
        << "the screen shows what was drawn before the failure";
}

TEST_F(EditedThumbnailTest, StaleDecodeNeverReplacesTheNewerFile)
{
    item.file = QStringLiteral("slow.jpg");
    EditedThumbnail& thumbnail = show();
    item.file = QStringLiteral("missing-now.jpg");
    thumbnail.setItem(item);
    ASSERT_TRUE(waitUntil([&] { return thumbnail.phase() == EditedThumbnail::Phase::failed; }));

    // The older file's decode ends last; the newer file still decides.
    fake.released = true;
    drain();
    EXPECT_EQ(thumbnail.phase(), EditedThumbnail::Phase::failed);
    EXPECT_TRUE(thumbnail.photo().isNull());
}
