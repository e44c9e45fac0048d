/*
 * Drives EditorModel previews through the shared image pipeline, reading files from a temporary
 * library: the photo plus its background image, watermark logo and signature. The fixture writes
 * solid-colour images of known sizes and points the photo's settings at them. Each check shows or
 * edits the photo, then waits for the pipeline to go idle and for the model to settle before
 * reading previews and the message. The tests cover preview sizes, backdrops that need no image,
 * missing images reported by name, an unreadable photo, and reuse of the decoded photo.
 */
#include "document/EditorModel.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>

#include <algorithm>

namespace {

// Previews are checked by long edge only, so the result does not depend on orientation.
int longEdge(const QImage& image)
{
    return std::max(image.width(), image.height());
}

// Preview loads through the real image pipeline, from files in a temporary library.
class PipelinePreview : public ::testing::Test {
protected:
    ScopedLibrary library;
    ScopedLanguage english{QStringLiteral("en")};
    EditorModel model{false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()}};
    PhotoItem photo = makePhoto(QStringLiteral("A"));
    const QString background = QStringLiteral("B0000000-0000-4000-8000-000000000001.jpg");
    const QString logo = QStringLiteral("B0000000-0000-4000-8000-000000000002.png");
    const QString signature = QStringLiteral("handwriting-B0000000-0000-4000-8000-000000000003.png");

    void SetUp() override
    {
        // Each source is larger than its preview, so the expected long edges show downscaling:
        // 1500 to 1400, 1300 to 1200 for both the background and the signature, and 700 to 600 for
        // the logo.
        writeImage(photo.file, 1500, 1000, Qt::darkCyan);
        writeImage(background, 1300, 900, Qt::yellow);
        writeImage(logo, 700, 350, Qt::red);
        writeImage(signature, 1300, 300, Qt::blue);
        FrameSettings& s = photo.settings;
        s.background = Backdrop::image;
        s.backgroundFile = background;
        s.layers[LayerIndex::watermark].imageFile = logo;
        s.layers[LayerIndex::watermark].visible = false; // hidden logos are loaded all the same
        s.handwritingFile = signature;
    }

    void writeImage(const QString& name, int width, int height, Qt::GlobalColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(library.filePath(name)));
    }

    void remove(const QString& name) { ASSERT_TRUE(QFile::remove(library.filePath(name))); }

    // Shows `photo` and waits for its preview load to finish.
    void show()
    {
        model.append({photo});
        waitForLoad();
    }

    void waitForLoad()
    {
        // Both steps run before any check, so assertions see the finished load rather than one
        // still in flight.
        ImagePipeline::shared().waitForIdle();
        settle();
    }

    // Changes the current photo's settings and reloads, as the panels do.
    void edit(const std::function<void(FrameSettings&)>& change)
    {
        // The edit goes through a copy handed back by update, followed by an explicit loadPreview;
        // only then is the new preview loaded.
        FrameSettings settings = model.current()->settings;
        change(settings);
        model.update(settings);
        model.loadPreview();
        waitForLoad();
    }
};

TEST_F(PipelinePreview, LoadsEveryImageAtItsSize)
{
    show();
    // No message is set when every image is read.
    EXPECT_EQ(model.message(), std::nullopt);
    EXPECT_EQ(longEdge(model.preview()), 1400);
    EXPECT_EQ(longEdge(model.backgroundPreview()), 1200);
    EXPECT_EQ(longEdge(model.watermarkPreview()), 600);
    EXPECT_EQ(longEdge(model.handwritingPreview()), 1200);
    EXPECT_FALSE(model.palette().isEmpty());
    // The palette taken from the photo holds one to three colours.
    EXPECT_LE(model.palette().size(), 3);
}

TEST_F(PipelinePreview, BackgroundsThatNeedNoImageAreAbsent)
{
    show();
    for (const Backdrop kind : {Backdrop::solid, Backdrop::gradient}) {
        edit([&](FrameSettings& s) { s.background = kind; });
        EXPECT_TRUE(model.backgroundPreview().isNull());
    }
    edit([](FrameSettings& s) {
        s.background = Backdrop::image;
        // An image backdrop with no file also leaves the background preview empty.
        s.backgroundFile.reset();
    });
    EXPECT_TRUE(model.backgroundPreview().isNull());
    edit([](FrameSettings& s) { s.background = Backdrop::blur; });
    // Blur still produces a background preview although the background file was cleared just
    // before, so this preview does not come from backgroundFile.
    EXPECT_FALSE(model.backgroundPreview().isNull());
    EXPECT_EQ(model.message(), std::nullopt);
}

TEST_F(PipelinePreview, MissingLogoBackgroundOrSignatureLeavesThePhotoShown)
{
    remove(logo);
    remove(signature);
    show();
    EXPECT_EQ(longEdge(model.preview()), 1400);
    EXPECT_FALSE(model.backgroundPreview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());
    EXPECT_TRUE(model.handwritingPreview().isNull());
    // The photo is still shown; the message names the missing images in a fixed order.
    EXPECT_EQ(model.message(), QStringLiteral("Some images of this photo could not be read and are left out: logo, signature."));

    // Clearing the message first means the next check sees only what the new load reports; the
    // background joins the list ahead of the logo.
    model.setMessage(std::nullopt);
    remove(background);
    model.loadPreview();
    waitForLoad();
    EXPECT_TRUE(model.backgroundPreview().isNull());
    EXPECT_EQ(model.message(),
              QStringLiteral("Some images of this photo could not be read and are left out: background image, logo, signature."));
}

TEST_F(PipelinePreview, UnreadablePhotoFailsTheLoad)
{
    library.write(photo.file, "not an image at all");
    show();
    EXPECT_EQ(model.message(), QStringLiteral("Could not read this photo."));
    // A failed photo load leaves even the readable logo unshown.
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());
}

TEST_F(PipelinePreview, TheDecodedPhotoIsReusedUntilAnotherPhotoLoads)
{
    show();
    PhotoItem other = makePhoto(QStringLiteral("B"));
    writeImage(other.file, 1000, 1000, Qt::green);

    // With its file gone, only the kept decode (and the cached colours) can show A.
    remove(photo.file);
    // Only the backdrop changes, so the reload succeeds without reading the deleted file, which
    // shows that the decode is kept.
    edit([](FrameSettings& s) { s.background = Backdrop::solid; });
    EXPECT_EQ(model.message(), std::nullopt);
    EXPECT_EQ(longEdge(model.preview()), 1400);

    // Loading B replaces the kept decode, so going back to A has to read its deleted file, and the
    // load fails.
    model.append({other});
    waitForLoad();
    EXPECT_EQ(longEdge(model.preview()), 1000);
    model.select(photo.id);
    waitForLoad();
    EXPECT_EQ(model.message(), QStringLiteral("Could not read this photo."));
    EXPECT_TRUE(model.preview().isNull());
}

} // namespace
