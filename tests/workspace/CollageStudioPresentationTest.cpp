#include "WorkspaceFixture.h"

#include "collage/studio/CollageStudio.h"
#include "ui/controls/TaveloButton.h"

class CollageStudioPresentation : public WorkspaceFixture {};

TEST_F(CollageStudioPresentation, TheCollageButtonOpensTheStudioOnTheFirstPhotos)
{
    const QList<PhotoItem> photos = addPhotos({"A", "B", "C"});
    QTest::mouseClick(find<TaveloButton>("collage"), Qt::LeftButton);
    auto* studio = find<CollageStudio>("collage-studio");
    ASSERT_NE(nullptr, studio);
    EXPECT_TRUE(studio->isVisible());
    QList<QUuid> ids;
    for (const PhotoItem& photo : photos)
        ids << photo.id;
    EXPECT_EQ(ids, studio->state().picked());
    EXPECT_EQ(3, studio->state().cells().size());

    // Esc cancels: the studio closes, the flag and the seed are cleared, the set is unchanged.
    QTest::keyClick(studio, Qt::Key_Escape);
    flushDeletes();
    EXPECT_FALSE(state->collageStudio());
    EXPECT_TRUE(state->collageSeed().isEmpty());
    EXPECT_EQ(nullptr, find<CollageStudio>("collage-studio"));
    EXPECT_EQ(3, model->photos().size());
}
