/*
 * Exports a square PNG whose frame names a background image, a logo and a signature, each a solid
 * colour. The test samples the written file at points inside each of them to show that all three
 * were drawn into it. Framed writes the four images into the library and sets the frame settings.
 * The test exports, reads the file back and deletes it before checking any pixel.
 */
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "RenderTestSupport.h"
#include "support/TestSupport.h"

#include <QFile>

using namespace ImagingFixtures;

namespace {

const QColor photoBlue(20, 40, 220);
const QColor backgroundGreen(30, 200, 60);
const QColor logoMagenta(230, 20, 200);
const QColor signatureYellow(240, 220, 20);

// A 1200 px square PNG export of a blue photo on an image background, with a
// logo box 240 x 120 centred at (600, 120) and a signature box 240 x 120
// centred at (240, 1020); each image in its own colour.
struct Framed {
    PhotoItem item;

    explicit Framed(const ScopedLibrary& library)
    {
        library.write(QStringLiteral("photo.png"), encode(RenderTest::solid({600, 400}, photoBlue), "png"));
        library.write(QStringLiteral("background.png"), encode(RenderTest::solid({300, 300}, backgroundGreen), "png"));
        library.write(QStringLiteral("logo.png"), encode(RenderTest::solid({80, 40}, logoMagenta), "png"));
        library.write(QStringLiteral("signature.png"), encode(RenderTest::solid({80, 40}, signatureYellow), "png"));
        item = ImagePipeline().inspectNow(ImportedFile{library.filePath(QStringLiteral("photo.png"))});
        FrameSettings& s = item.settings;
        s.preset = CanvasPreset::square;
        s.background = Backdrop::image;
        s.backgroundFile = QStringLiteral("background.png");
        // All text layers are hidden, so only the watermark layer's image is drawn over the photo.
        for (TextLayer& layer : s.layers)
            layer.visible = false;
        TextLayer& logo = s.layers[LayerIndex::watermark];
        logo.visible = true;
        logo.imageFile = QStringLiteral("logo.png");
        // Matches the 2 : 1 shape of the 80 x 40 logo file.
        logo.imageAspect = 2;
        logo.size = 0.04;
        logo.x = 0.5;
        logo.y = 0.1;
        s.handwritingFile = QStringLiteral("signature.png");
        s.handwritingAspect = 2;
        // Positions are fractions of the 1200 px square: 0.2 and 0.85 put the signature's centre
        // at (240, 1020), and width 0.2 is 240 px.
        s.handwritingX = 0.2;
        s.handwritingY = 0.85;
        s.handwritingWidth = 0.2;
    }
};

// Every image the frame names reaches the exported file, not only the preview.
TEST(ExportImages, BackgroundLogoAndSignatureAreInTheFile)
{
    ScopedLibrary library;
    const Framed framed(library);
    ExportOptions options;
    options.longEdge = 1200;
    options.format = ExportFormat::png;
    ImagePipeline pipeline;
    const QString path = pipeline.exportPhotoNow(framed.item, options);
    const QImage exported(path);
    QFile::remove(path);
    ASSERT_EQ(exported.size(), QSize(1200, 1200));

    struct Sample {
        const char* what;
        QPoint at;
        QColor colour;
    };
    // Besides the centres, points off centre but inside each box: (500, 80) is 20 px inside the
    // logo box's top-left corner at (480, 60), and (150, 990) is 30 px inside the signature's
    // corner at (120, 960).
    const Sample samples[] = {
        {"background", {8, 8}, backgroundGreen},
        {"background", {1190, 1190}, backgroundGreen},
        {"photo", {600, 600}, photoBlue},
        {"logo", {600, 120}, logoMagenta},
        {"logo", {500, 80}, logoMagenta},
        {"signature", {240, 1020}, signatureYellow},
        {"signature", {150, 990}, signatureYellow},
    };
    for (const Sample& s : samples)
        EXPECT_TRUE(RenderTest::near(s.colour, exported.pixel(s.at), 6))
            << s.what << " at " << s.at.x() << "," << s.at.y() << ": " << QColor(exported.pixel(s.at)).name().toStdString();
}

} // namespace
