#include "document/EditorModel.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

namespace {

// Preview loading against a source whose loads the test finishes by hand.
class EditorModelPreview : public ::testing::Test {
protected:
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    PhotoItem a = makePhoto(QStringLiteral("A"));
    PhotoItem b = makePhoto(QStringLiteral("B"));

    void SetUp() override { model.append({a, b}); } // selects A and starts its load

    size_t latest() const { return previews->count() - 1; }
};

TEST_F(EditorModelPreview, CompletedLoadPublishesEveryImageOfTheSelectedPhoto)
{
    ASSERT_EQ(previews->count(), 1u);
    EXPECT_EQ(previews->request(0).item.id, a.id);
    previews->complete(0);
    EXPECT_EQ(imageTag(model.preview()), a.file);
    EXPECT_EQ(imageTag(model.backgroundPreview()), a.file + QStringLiteral("#background"));
    EXPECT_EQ(imageTag(model.watermarkPreview()), a.file + QStringLiteral("#logo"));
    EXPECT_EQ(imageTag(model.handwritingPreview()), a.file + QStringLiteral("#signature"));
    EXPECT_EQ(model.palette().size(), 1);
    EXPECT_EQ(model.message(), std::nullopt);
}

TEST_F(EditorModelPreview, LoadOfAPhotoNoLongerSelectedIsNeverPublished)
{
    model.select(b.id);
    EXPECT_TRUE(previews->request(0).cancel.isCancelled());
    previews->complete(0); // A's load finishes late
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());

    model.select(a.id);
    previews->fail(1); // B's load fails after the selection moved on
    EXPECT_EQ(model.message(), std::nullopt);

    // Selected again without a new load: a direct write of the selection.
    model.setSelected(b.id);
    previews->complete(2); // A's second load, now stale by selection alone
    EXPECT_TRUE(model.preview().isNull());
}

TEST_F(EditorModelPreview, UnreadablePhotoShowsTheNoticeAndKeepsWhatWasShown)
{
    previews->complete(0);
    model.loadPreview();
    const ScopedLanguage english(QStringLiteral("en"));
    previews->fail(latest());
    EXPECT_EQ(model.message(), QStringLiteral("Could not read this photo."));
    EXPECT_EQ(imageTag(model.preview()), a.file);
    EXPECT_EQ(imageTag(model.watermarkPreview()), a.file + QStringLiteral("#logo"));

    const struct {
        const char* language;
        const char* text;
    } languages[] = {{"zh", "无法读取照片。"}, {"fr", "Impossible de lire cette photo."}};
    for (const auto& l : languages) {
        const ScopedLanguage language(QString::fromLatin1(l.language));
        model.setMessage(std::nullopt);
        model.loadPreview();
        previews->fail(latest());
        EXPECT_EQ(model.message(), QString::fromUtf8(l.text));
    }
}

// A failed load says so until the photo shows or another photo is selected;
// a failure of a load already cancelled says nothing.
TEST_F(EditorModelPreview, AFailedLoadIsKnownUntilAPreviewArrivesOrTheSelectionMoves)
{
    EXPECT_FALSE(model.previewFailed());
    previews->fail(0);
    EXPECT_TRUE(model.previewFailed());
    EXPECT_TRUE(model.preview().isNull());

    model.loadPreview(); // tried again, e.g. after an edit: still failed while it runs
    EXPECT_TRUE(model.previewFailed());
    previews->complete(latest());
    EXPECT_FALSE(model.previewFailed());

    model.select(b.id);
    previews->fail(latest());
    ASSERT_TRUE(model.previewFailed());
    model.select(a.id);
    EXPECT_FALSE(model.previewFailed());

    const size_t stale = latest();
    model.select(b.id);
    previews->fail(stale);
    EXPECT_FALSE(model.previewFailed());
}

TEST_F(EditorModelPreview, MissingOptionalImagesLeaveThePhotoShownAndAreNamed)
{
    const struct {
        const char* language;
        bool background, logo, signature;
        const char* text;
    } cases[] = {
        {"en", false, true, false, "Some images of this photo could not be read and are left out: logo."},
        {"en", true, false, true,
         "Some images of this photo could not be read and are left out: background image, signature."},
        {"zh", true, true, false, "此照片的部分图片无法读取，已略过：背景图片、Logo。"},
        {"fr", false, false, true, "Certaines images de cette photo sont illisibles et ont été omises : signature."},
    };
    for (const auto& c : cases) {
        const ScopedLanguage language(QString::fromLatin1(c.language));
        model.setMessage(std::nullopt);
        model.loadPreview();
        previews->complete(latest(), [&](PreviewImages& images) {
            images.backgroundMissing = c.background;
            images.watermarkMissing = c.logo;
            images.handwritingMissing = c.signature;
            if (c.logo)
                images.watermark = QImage();
        });
        EXPECT_EQ(imageTag(model.preview()), a.file);
        EXPECT_EQ(model.message(), QString::fromUtf8(c.text));
    }
    EXPECT_FALSE(model.watermarkPreview().isNull()); // the last case had its logo
}

TEST_F(EditorModelPreview, TheLastDecodedPhotoIsReusedWhileItsFileStays)
{
    previews->complete(0); // A decoded
    model.select(b.id);
    EXPECT_TRUE(previews->request(latest()).decodedPhoto.isNull());
    previews->complete(latest()); // B decoded
    model.select(a.id);
    // Only the photo of the last completed load is kept: A is decoded again.
    EXPECT_TRUE(previews->request(latest()).decodedPhoto.isNull());
    previews->complete(latest());

    model.loadPreview(); // e.g. after a background edit of A
    EXPECT_EQ(imageTag(previews->request(latest()).decodedPhoto), a.file);
}

TEST_F(EditorModelPreview, WithoutACurrentPhotoEverythingIsClearedAtOnce)
{
    previews->complete(0);
    model.setSelected(std::nullopt);
    const size_t loads = previews->count();
    model.loadPreview();
    EXPECT_EQ(previews->count(), loads);
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.backgroundPreview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());
    EXPECT_TRUE(model.handwritingPreview().isNull());
    EXPECT_TRUE(model.palette().isEmpty());

    // The kept decode went too: selecting A again decodes it afresh.
    model.select(a.id);
    EXPECT_TRUE(previews->request(latest()).decodedPhoto.isNull());
}

} // namespace
