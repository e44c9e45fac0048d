#include "document/EditorModel.h"
#include "export/SetPreviewSheet.h"
#include "platform/Haptics.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QMimeData>

namespace {

QString order(const EditorModel& model)
{
    QString names;
    for (const PhotoItem& p : model.photos())
        names += p.name;
    return names;
}

std::unique_ptr<QMimeData> tileDrag(const QUuid& id)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(SetPreviewSheet::mimeType, id.toString(QUuid::WithoutBraces).toUtf8());
    return data;
}

class SetPreview : public testing::Test {
protected:
    // Five photos A…E; with a library, their files exist, so a reload keeps them.
    void fill(EditorModel& model, const ScopedLibrary* library = nullptr)
    {
        QList<PhotoItem> items;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            items << makePhoto(QString::fromLatin1(name));
            if (library)
                library->write(items.last().file, "photo");
        }
        model.append(items);
    }
    QUuid id(const EditorModel& model, const char* name) const
    {
        for (const PhotoItem& p : model.photos())
            if (p.name == QLatin1String(name))
                return p.id;
        return {};
    }

    ScopedLanguage english{QStringLiteral("en")};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
};

TEST_F(SetPreview, DropsMoveThePhotoAndTheOrderIsSaved)
{
    const struct {
        const char* moved;
        const char* target;
        const char* expected;
    } cases[] = {{"A", "C", "BCADE"}, {"E", "B", "AEBCD"}, {"C", "D", "ABDCE"}, {"C", "C", "ABCDE"}};
    for (const auto& c : cases) {
        ScopedLibrary library;
        QString saved;
        {
            EditorModel model(true, testOptions(previews));
            fill(model, &library);
            SetPreviewSheet view(model, nullptr);
            const int feedback = Haptics::selectionCount();
            view.dragStarted(id(model, c.moved));
            EXPECT_TRUE(view.drop(*tileDrag(id(model, c.moved)), id(model, c.target)));
            EXPECT_EQ(order(model), QString::fromLatin1(c.expected)) << c.moved << " onto " << c.target;
            EXPECT_EQ(Haptics::selectionCount(), feedback + 1);
            EXPECT_EQ(view.dragging(), std::nullopt);
            settle();
            EXPECT_EQ(view.tiles().size(), 5);
            EXPECT_EQ(view.tiles().first()->id(), model.photos().first().id) << "tiles follow the set";
            model.flushPendingSave();
        }
        EditorModel reloaded(true, testOptions(previews));
        EXPECT_EQ(order(reloaded), QString::fromLatin1(c.expected)) << "after a reload";
    }
}

TEST_F(SetPreview, ForeignAndUnknownDropsAreRefusedWithoutFeedback)
{
    EditorModel model(false, testOptions(previews));
    fill(model);
    SetPreviewSheet view(model, nullptr);
    const QUuid target = id(model, "B");
    const int feedback = Haptics::selectionCount();

    QMimeData text;
    text.setText(id(model, "A").toString()); // plain text, not a tile's drag
    EXPECT_FALSE(SetPreviewSheet::accepts(text));
    EXPECT_FALSE(view.drop(text, target));
    EXPECT_FALSE(view.drop(*tileDrag(QUuid::createUuid()), target)) << "an id of no photo";
    QMimeData garbage;
    garbage.setData(SetPreviewSheet::mimeType, "not-a-uuid");
    EXPECT_FALSE(view.drop(garbage, target));
    EXPECT_EQ(order(model), QStringLiteral("ABCDE"));
    EXPECT_EQ(Haptics::selectionCount(), feedback);
}

TEST_F(SetPreview, ADragEndingOffATileLeavesNoTileDimmed)
{
    EditorModel model(false, testOptions(previews));
    fill(model);
    SetPreviewSheet view(model, nullptr);
    view.dragStarted(id(model, "C"));
    int dimmed = 0;
    for (SetPreviewTile* tile : view.tiles())
        dimmed += tile->isDimmed();
    EXPECT_EQ(dimmed, 1);
    view.dragEnded(); // dropped outside or cancelled
    for (SetPreviewTile* tile : view.tiles())
        EXPECT_FALSE(tile->isDimmed());

    // The post layout: two columns of 3:4 tiles.
    view.setLayoutChoice(1);
    EXPECT_EQ(view.tiles().first()->heightForWidth(300), 400);
    view.setLayoutChoice(0);
    EXPECT_EQ(view.tiles().first()->heightForWidth(300), 300);
}

} // namespace
