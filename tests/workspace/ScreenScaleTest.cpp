#include "document/EditorModel.h"
#include "panels/templates/TemplateCard.h"
#include "panels/templates/TemplateThumbnail.h"
#include "support/ChildProcess.h"
#include "support/EditorFixtures.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Two screens side by side, the second at twice the pixels: a laptop at 1x
// with a HiDPI monitor, or a desktop whose scale changes under the window.
const char* const twoScreens = R"({"screens": [
    {"name": "one", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1},
    {"name": "two", "x": 1600, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 2}]})";

// The child, on the two screens: a template card shows its tile on the first,
// then is moved to the second, where its tile must be drawn again at 2x.
int tileFollowsTheScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2 || screens[1]->devicePixelRatio() != 2)
        return 2;
    auto previews = std::make_shared<FakePreviewSource>();
    EditorModel model(false, testOptions(previews));
    model.append({makePhoto(QStringLiteral("A"))});
    previews->complete(previews->count() - 1, [](PreviewImages& images) {
        images.photo = QImage(400, 300, QImage::Format_RGB32);
        images.photo.fill(Qt::darkGreen);
    });
    TemplateCard card(model);
    const auto tileAt = [&](qreal ratio) {
        return waitUntil(
            [&] {
                card.repaint();
                const QImage& tile = card.thumbnail().image();
                return card.thumbnail().isCurrent() && !tile.isNull() && tile.devicePixelRatio() == ratio;
            },
            20000);
    };
    card.move(screens[0]->geometry().topLeft() + QPoint(40, 40));
    card.show();
    if (!tileAt(1))
        return 3;
    card.windowHandle()->setScreen(screens[1]);
    card.move(screens[1]->geometry().topLeft() + QPoint(40, 40));
    return tileAt(2) ? 0 : 4;
}

const ChildModeRegistration registration("template-tile-on-two-screens", &tileFollowsTheScreen);

} // namespace

TEST(ScreenScale, TemplateTilesAreDrawnAgainAtTheNewScreensScale)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(twoScreens);
    file.close();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    QProcess child;
    startChild(child, QStringLiteral("template-tile-on-two-screens"), environment);
    ASSERT_TRUE(child.waitForFinished(60000));
    // 3: no tile on the first screen; 4: the tile stayed at 1x on the second.
    EXPECT_EQ(child.exitCode(), 0);
}
