/*
 * Exports framed photos through ImagePipeline and checks canvas sizes, size and pixel limits,
 * missing or broken inputs, cancellation, queued exports and rotated sources. Helpers frame a blue
 * library JPEG on solid red with every text layer hidden, run an export that must throw and return
 * the error's kind, and find an export's non-black area to check it stands upright. The Export
 * fixture empties the export folder before each test, so a test can assert that a failed export
 * wrote nothing. Refusal cases use items whose file is missing: tooLarge shows a limit was checked
 * before decoding, unreadable that it passed.
 */
#include "export/ExportFixtures.h"
#include "imaging/ColourFixtures.h"
#include "fixtures/HeifFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/TemporaryFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

using namespace ImagingFixtures;
using Checkpoint = ImagePipeline::ExportCheckpoint;

namespace {

using ExportFixtures::temporaryFiles;

// Declared ahead so that photo() can call it.
PhotoItem framed(const QString& path);

// A blue photo of `size` in the library, framed on a solid red background.
PhotoItem photo(const ScopedLibrary& library, QSize size = {600, 400}, const QImage& pixels = {})
{
    QImage image = pixels;
    if (image.isNull()) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(QColor(20, 40, 220));
    }
    // Encoded at JPEG quality 95 and written into the library, so the pipeline inspects a real
    // file.
    return framed(library.write(QStringLiteral("photo.jpg"), encode(image, "jpeg", 95)));
}

// The library file at `path` inspected and framed on a solid red background.
PhotoItem framed(const QString& path)
{
    // Inspection reads width and height from the file itself.
    PhotoItem item = ImagePipeline().inspectNow(ImportedFile{path});
    item.settings.background = Backdrop::solid;
    item.settings.color = Ink{1, 0, 0};
    for (TextLayer& layer : item.settings.layers)
        layer.visible = false;
    return item;
}

PipelineError::Kind exportFailure(ImagePipeline& pipeline, const PhotoItem& item, const ExportOptions& options)
{
    try {
        pipeline.exportPhotoNow(item, options);
        ADD_FAILURE() << "exported";
    } catch (const PipelineError& error) {
        return error.kind();
    }
    return PipelineError::Kind(-1);
}

// Each test starts from an empty export folder (one per test process).
class Export : public testing::Test {
protected:
    void SetUp() override
    {
        ExportFixtures::clearTemporaryFiles();
    }
};

ExportOptions longEdge(int pixels)
{
    ExportOptions options;
    options.longEdge = pixels;
    return options;
}

// Exports `item`, a 2:1 markedImage stored landscape and turned a quarter
// clockwise, on black, and expects it upright: twice as tall as wide, its
// marker top right.
void expectExportedUpright(PhotoItem item)
{
    item.settings.color = Ink{0, 0, 0}; // unlike both the grey photo and its red marker
    const QImage exported(ImagePipeline().exportPhotoNow(item, longEdge(800)));
    ASSERT_FALSE(exported.isNull());
    QRect photoArea;
    // Bounding box of every pixel brighter than grey 60. The black background is near 0, while
    // pure red has qGray 11 × 255 / 32 ≈ 87, so the marker counts as photo.
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x)
            if (qGray(exported.pixel(x, y)) > 60)
                photoArea |= QRect(x, y, 1, 1);
    ASSERT_FALSE(photoArea.isEmpty());
    // A ratio near 0.5 would mean the quarter turn was not applied.
    EXPECT_NEAR(double(photoArea.height()) / photoArea.width(), 2.0, 0.05);
    EXPECT_TRUE(redNear(exported.copy(photoArea), {1, 0}));
}

// `item` on the canvas `preset` (of `customWidth` : `customHeight` when custom).
PhotoItem onCanvas(PhotoItem item, CanvasPreset preset, double customWidth = 3, double customHeight = 4)
{
    item.settings.preset = preset;
    item.settings.customWidth = customWidth;
    item.settings.customHeight = customHeight;
    return item;
}

ExportOptions fullResolution()
{
    ExportOptions full;
    full.fullResolution = true;
    return full;
}

// An export and the size of the picture it must give.
struct CanvasCase {
    const char* name;
    PhotoItem item;
    ExportOptions options;
    QSize expected;
};

} // namespace

TEST_F(Export, CanvasSizes)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const PhotoItem small = photo(library, {600, 400});
    auto with = [&](CanvasPreset preset, double customWidth = 3, double customHeight = 4) {
        return onCanvas(small, preset, customWidth, customHeight);
    };
    const ExportOptions full = fullResolution();
    // Here the red preset gives a 3 : 4 canvas. The 1080 option fixes the short edge (1080 x
    // 1440), while other sizes set the long edge: 500 is raised to 720 (540 x 720) and 10000 cut
    // to 8192, where 8192 / 3 = 2730.67 rounds to 2731. On the original canvas, 1080 takes the
    // photo's own 400 px short edge. Full resolution gives the canvas the photo's 600 px long
    // edge.
    const CanvasCase cases[] = {
        {"square 4096", with(CanvasPreset::square), longEdge(4096), {4096, 4096}},
        {"500 clamps to 720", with(CanvasPreset::red), longEdge(500), {540, 720}},
        {"10000 clamps to 8192", with(CanvasPreset::custom, 3, 1), longEdge(10000), {8192, 2731}},
        {"1080 fixes the short edge", with(CanvasPreset::red), longEdge(1080), {1080, 1440}},
        {"1080 original: the photo's own short edge", with(CanvasPreset::original), longEdge(1080), {600, 400}},
        {"full resolution: the photo's long edge", with(CanvasPreset::red), full, {450, 600}},
    };
    for (const CanvasCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pipeline.exportPhotoNow(c.item, c.options);
        EXPECT_EQ(QImageReader(path).size(), c.expected);
        QFile::remove(path);
    }
}

TEST_F(Export, RefusesCanvasesOverTheLimitsBeforeDecoding)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    PhotoItem item; // its file does not exist: any decode would be unreadable
    item.file = QStringLiteral("missing.jpg");
    item.width = 6000;
    item.height = 4000;
    ExportOptions full;
    full.fullResolution = true;
    // The item's default canvas at full resolution asks for 4500 x 6000 = 27 MP, over the pixel
    // limit.
    EXPECT_EQ(exportFailure(pipeline, item, full), PipelineError::tooLarge); // 4500 x 6000
    item.settings.preset = CanvasPreset::square;
    // 8192 x 8192 is about 67 MP.
    EXPECT_EQ(exportFailure(pipeline, item, longEdge(8192)), PipelineError::tooLarge);
    item.width = 20000;
    item.height = 100;
    item.settings.preset = CanvasPreset::original;
    EXPECT_EQ(exportFailure(pipeline, item, full), PipelineError::tooLarge); // long edge over 12000
    // At 4096 the 20000 x 100 panorama passes both limits, so the export goes on to decode and
    // fails as unreadable.
    EXPECT_EQ(exportFailure(pipeline, item, longEdge(4096)), PipelineError::unreadable);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// A panorama on the original canvas is exported as the canvas shows it, at
// every size the export offers: its own ratio edge to edge, with no bands of
// background above and below. A chosen ratio keeps the canvas bounds.
TEST_F(Export, OriginalCanvasKeepsThePhotosOwnRatioAtEverySize)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    auto blue = [&](const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(20, 40, 220));
        PhotoItem item = framed(library.write(QString::fromLatin1(name), encode(image, "jpeg", 95)));
        item.settings.preset = CanvasPreset::original; // as the "No border" template frames it
        item.settings.scale = 1;
        item.settings.border = 0;
        return item;
    };
    const PhotoItem wide = blue("wide.jpg", {4608, 600}); // 7.7 : 1
    const PhotoItem tall = blue("tall.jpg", {600, 4608});
    const ExportOptions full = fullResolution();
    // wide.jpg is 4608 x 600, ratio 7.68. A long edge of 2048 gives 2048 × 600 / 4608 = 266.67,
    // rounded to 267; 4096 gives 533.33 → 533 and 8192 gives 1066.67 → 1067. The 1080 option and
    // full resolution both keep 4608 x 600. A custom 10 : 1 canvas comes out at 5 : 1: 4096 / 5 =
    // 819.2 → 819, and 1080 × 5 = 5400.
    const CanvasCase cases[] = {
        {"wide, 1080: its own short edge", wide, longEdge(1080), {4608, 600}},
        {"wide, 2048", wide, longEdge(2048), {2048, 267}},
        {"wide, 4096", wide, longEdge(4096), {4096, 533}},
        {"wide, 8192", wide, longEdge(8192), {8192, 1067}},
        {"wide, full resolution", wide, full, {4608, 600}},
        {"tall, 1080: its own short edge", tall, longEdge(1080), {600, 4608}},
        {"tall, 2048", tall, longEdge(2048), {267, 2048}},
        {"tall, 4096", tall, longEdge(4096), {533, 4096}},
        {"tall, 8192", tall, longEdge(8192), {1067, 8192}},
        {"tall, full resolution", tall, full, {600, 4608}},
        {"custom 10 : 1 stays within 5 : 1", onCanvas(wide, CanvasPreset::custom, 10, 1), longEdge(4096), {4096, 819}},
        {"custom 10 : 1 at 1080", onCanvas(wide, CanvasPreset::custom, 10, 1), longEdge(1080), {5400, 1080}},
        {"3 : 4 around a panorama", onCanvas(wide, CanvasPreset::red), longEdge(4096), {3072, 4096}},
    };
    for (const CanvasCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pipeline.exportPhotoNow(c.item, c.options);
        const QImage image(path);
        QFile::remove(path);
        ASSERT_EQ(QSizeF(c.expected), QSizeF(image.size()));
        // Other presets put background around the photo, so only original canvases get the ratio
        // and edge checks.
        if (c.item.settings.preset != CanvasPreset::original)
            continue;
        // The frame the canvas shows: the photo's ratio, to the rounding of
        // the shorter side, and the photo along every edge.
        const double ratio = c.item.settings.ratio(c.item.size());
        // The smaller of w / ratio and h × ratio is the short side in either orientation. For 2048
        // x 267 at ratio 7.68, 2048 / 7.68 = 266.67, within 0.5 of 267. For 267 x 2048, h × ratio
        // gives the same 266.67.
        EXPECT_NEAR(std::min(image.width(), image.height()),
                    std::min(image.width() / ratio, image.height() * ratio), 0.5);
        const int w = image.width(), h = image.height();
        // Blue above 200 and red below 40 tell the photo apart from the red background at each
        // edge midpoint.
        for (QPoint edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
            const QColor colour = image.pixelColor(edge);
            EXPECT_GT(colour.blue(), 200) << edge.x() << "," << edge.y();
            EXPECT_LT(colour.red(), 40) << edge.x() << "," << edge.y();
        }
    }
}

// The pixel and long-edge limits bite on the canvas the photo's own ratio
// gives: a panorama is refused only when that canvas is too large. A photo
// whose file is missing fails as unreadable once its canvas passed them.
TEST_F(Export, LimitsBiteOnTheOriginalCanvasAsShown)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    ExportOptions full;
    full.fullResolution = true;
    struct Case {
        const char* name;
        QSize photo;
        ExportOptions options;
        PipelineError::Kind expected;
    };
    // These cases put the pixel limit between 22 MP and 26.8 MP (8192 × 3276.8), and the long-edge
    // limit at 12000 inclusive. At 1080 the original canvas takes the photo's own 1000 px short
    // edge, so 1 : 12 gives 1000 x 12000.
    const Case cases[] = {
        {"11000 x 2000 at full size: 22 MP", {11000, 2000}, full, PipelineError::unreadable},
        {"11000 x 3000 at full size: 33 MP", {11000, 3000}, full, PipelineError::tooLarge},
        {"12001 x 1000 at full size: long edge", {12001, 1000}, full, PipelineError::tooLarge},
        {"7.7 : 1 at 8192: 8.7 MP", {4608, 600}, longEdge(8192), PipelineError::unreadable},
        {"2.5 : 1 at 8192: 26.8 MP", {2500, 1000}, longEdge(8192), PipelineError::tooLarge},
        {"1 : 12 at 1080: 1000 x 12000", {1000, 12000}, longEdge(1080), PipelineError::unreadable},
        {"1 : 12.1 at 1080: long edge", {1000, 12100}, longEdge(1080), PipelineError::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoItem item; // its file does not exist: any decode is unreadable
        item.file = QStringLiteral("missing.jpg");
        item.width = c.photo.width();
        item.height = c.photo.height();
        item.settings.preset = CanvasPreset::original;
        EXPECT_EQ(exportFailure(pipeline, item, c.options), c.expected);
    }
    // Neither the refusals nor the unreadable failures left a file.
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// A photo size that is no pixel size (a damaged or hand-edited session) is
// read from the file: the export shows the photo, never a blank canvas; a
// file that cannot tell its size fails as unreadable and writes nothing.
TEST_F(Export, PhotoSizeThatIsNoPixelSizeIsReadFromTheFile)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    PhotoItem stored = photo(library, {600, 400});
    stored.settings.preset = CanvasPreset::original;
    // Zero, negative, huge, fractional and 70000-wide sizes; each must give way to the file's own
    // 600 x 400.
    const double sizes[][2] = {{0, 0}, {-600, 400}, {1e308, 1e308}, {600.5, 400}, {70000, 400}};
    for (const auto& size : sizes) {
        PhotoItem item = stored;
        item.width = size[0];
        item.height = size[1];
        const QImage image(pipeline.exportPhotoNow(item, longEdge(1200)));
        // The file's 3 : 2 shape at long edge 1200 gives 1200 x 800, so the size was read from the
        // file.
        ASSERT_EQ(image.size(), QSize(1200, 800)) << size[0];
        const QColor centre = image.pixelColor(600, 400);
        EXPECT_GT(centre.blue(), 200) << size[0];
        EXPECT_LT(centre.red(), 40) << size[0];
    }
    // The loop's exports are still in the folder, so the failure below is checked by count instead
    // of by an empty folder.
    const int written = int(temporaryFiles().size());
    // 512 bytes of 'z' are stored under the bare file name, and width 0 forces the export to read
    // the size from this file.
    stored.file = QFileInfo(library.write(QStringLiteral("broken.jpg"), QByteArray(512, 'z'))).fileName();
    stored.width = 0;
    EXPECT_EQ(exportFailure(pipeline, stored, longEdge(1200)), PipelineError::unreadable);
    EXPECT_EQ(temporaryFiles().size(), written);
}

TEST_F(Export, WritesTheFramedPhotoIntoThePrivateExportsFolder)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    PhotoItem item = photo(library);
    item.settings.preset = CanvasPreset::square;
    const QString first = pipeline.exportPhotoNow(item, longEdge(1200));
    const QString second = pipeline.exportPhotoNow(item, longEdge(1200));
    // Each export gets a file name of its own.
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), *TemporaryFolder::exports());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tavelo-[0-9A-F]{8}\\.jpg$")).match(QFileInfo(path).fileName()).hasMatch())
            << path.toStdString();
    }
    const QImage image(first);
    ASSERT_EQ(image.size(), QSize(1200, 1200));
    // The corner must be the red background and the centre the blue photo.
    const QColor corner = image.pixelColor(5, 5);
    const QColor centre = image.pixelColor(600, 600);
    EXPECT_GT(corner.red(), 240);
    EXPECT_LT(corner.green(), 20);
    EXPECT_LT(centre.red(), 40);
    EXPECT_GT(centre.blue(), 200);
    // Both files remain: the second export did not replace the first.
    EXPECT_EQ(temporaryFiles().size(), 2);
}

TEST_F(Export, SizeLimitAppliesToJpegOnly)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const PhotoItem item = photo(library, {}, noisyImage(900, 600));
    ExportOptions options = longEdge(1200);
    const qint64 unlimited = QFileInfo(pipeline.exportPhotoNow(item, options)).size();

    // At 1,000,000 bytes per MB, this asks for at most half the unlimited file's size.
    options.maxMB = unlimited / 2 / 1e6;
    const QString limited = pipeline.exportPhotoNow(item, options);
    EXPECT_LE(QFileInfo(limited).size(), unlimited / 2);
    // A 900 x 600 photo on the default 3 : 4 canvas at long edge 1200; the limit lowers quality,
    // not pixel size.
    EXPECT_EQ(QImageReader(limited).size(), QSize(900, 1200));

    // 0.001 MB is 1000 bytes, below even the lowest quality for this noise image, so the export
    // fails with fileSize and adds no file.
    options.maxMB = 0.001;
    const int before = int(temporaryFiles().size());
    EXPECT_EQ(exportFailure(pipeline, item, options), PipelineError::fileSize);
    EXPECT_EQ(temporaryFiles().size(), before);

    // The same 1000-byte limit is ignored for PNG: the file is written and is larger than that
    // limit.
    options.format = ExportFormat::png;
    const QString png = pipeline.exportPhotoNow(item, options);
    EXPECT_TRUE(png.endsWith(QLatin1String(".png")));
    EXPECT_EQ(QImageReader(png).format(), QByteArray("png"));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

TEST_F(Export, CancelledAtEachCheckpointWritesNothing)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const PhotoItem item = photo(library, {}, noisyImage(900, 600));
    ExportOptions options = longEdge(1200);
    options.maxMB = 0.05; // forces the quality search
    for (Checkpoint point : {Checkpoint::entry, Checkpoint::decoded, Checkpoint::rendered, Checkpoint::searchRound}) {
        SCOPED_TRACE(int(point));
        CancelToken cancel;
        bool reached = false;
        // The hook cancels the token when the pipeline reports the chosen checkpoint. The export
        // must then throw PipelineCancelled and leave no file.
        pipeline.setExportCheckpointHookForTesting([&](Checkpoint at) {
            if (at == point) {
                reached = true;
                cancel.cancel();
            }
        });
        EXPECT_THROW(pipeline.exportPhotoNow(item, options, cancel), PipelineCancelled);
        EXPECT_TRUE(reached);
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
    // With the hook cleared, the same pipeline and options export normally, so a cancelled export
    // left the pipeline usable.
    pipeline.setExportCheckpointHookForTesting({});
    EXPECT_TRUE(QFileInfo::exists(pipeline.exportPhotoNow(item, options)));
}

TEST_F(Export, DecodesOnlyTheImagesTheFrameShows)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const PhotoItem base = photo(library);
    struct Case {
        const char* name;
        std::function<void(FrameSettings&)> edit;
        bool unreadable;
    };
    // Images count only when the frame shows them. A hidden logo's missing file and a shown logo
    // with no file are ignored. A shown logo that is missing or lies outside the library, a
    // missing signature file or a missing background image makes the export unreadable. A list of
    // two layers must not fail.
    const Case cases[] = {
        {"hidden logo with a missing file", [](FrameSettings& s) { s.layers[3].imageFile = QStringLiteral("gone.png"); }, false},
        {"shown logo without a file", [](FrameSettings& s) { s.layers[3].visible = true; }, false},
        {"shown logo with a missing file",
         [](FrameSettings& s) {
             s.layers[3].visible = true;
             s.layers[3].imageFile = QStringLiteral("gone.png");
         },
         true},
        {"logo outside the library",
         [](FrameSettings& s) {
             s.layers[3].visible = true;
             s.layers[3].imageFile = QStringLiteral("../photo.jpg");
         },
         true},
        {"missing signature", [](FrameSettings& s) { s.handwritingFile = QStringLiteral("gone.png"); }, true},
        {"missing background image",
         [](FrameSettings& s) {
             s.background = Backdrop::image;
             s.backgroundFile = QStringLiteral("gone.png");
         },
         true},
        {"fewer than four layers", [](FrameSettings& s) { s.layers.resize(2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoItem item = base;
        c.edit(item.settings);
        if (c.unreadable)
            EXPECT_EQ(exportFailure(pipeline, item, longEdge(720)), PipelineError::unreadable);
        else
            EXPECT_TRUE(QFile::remove(pipeline.exportPhotoNow(item, longEdge(720))));
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
}

TEST_F(Export, QueuedExportReturnsThePath)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const PhotoItem item = photo(library);
    // Queued exports return futures; waitForIdle lets both finish before any result is read.
    QFuture<QString> done = pipeline.exportPhoto(item, longEdge(720));
    CancelToken cancelled;
    cancelled.cancel();
    // The token is cancelled before queueing, so this future ends by throwing PipelineCancelled.
    QFuture<QString> stopped = pipeline.exportPhoto(item, longEdge(720), cancelled);
    pipeline.waitForIdle();
    EXPECT_TRUE(QFileInfo::exists(done.result()));
    EXPECT_THROW(stopped.waitForFinished(), PipelineCancelled);
}

TEST_F(Export, TurnedHeifComesOutUpright)
{
    // Stored landscape with its marker top-left; the container turns it a
    // quarter clockwise and its EXIF block says so too: turned once only.
    HeifFixtures::Encoder encoder;
    heif_image_handle* image = encoder.add({markedImage(400, 200), 6});
    if (!image)
        GTEST_SKIP() << "no HEVC encoder";
    ASSERT_TRUE(encoder.addExif(image, exifTiffData({{"Exif.Image.Orientation", QStringLiteral("6")}})));
    ScopedLibrary library;
    PhotoItem item =
        framed(library.write(QStringLiteral("turned.heic"), HeifFixtures::withMajorBrand(encoder.bytes(), "mif1")));
    // Inspection already reports the turned 200 x 400 size.
    EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(200, 400));
    expectExportedUpright(item);
}

TEST_F(Export, PngAndWebpTurnedByExifComeOutUpright)
{
    // Stored landscape with its marker top-left; EXIF turns it a quarter clockwise.
    const QImage stored = markedImage(400, 200);
    // The same EXIF orientation block is carried once in a PNG eXIf chunk and once in a WebP file.
    const QByteArray turned = ColourFixtures::exifOrientation(6);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"PNG eXIf", ColourFixtures::withPngChunk(ColourFixtures::png(stored), "eXIf", turned)},
        {"WebP EXIF", ColourFixtures::webpWithProfile(stored, {}, turned)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLibrary library;
        PhotoItem item = framed(library.write(QStringLiteral("turned"), c.file));
        // Inspection reports the size after the EXIF turn.
        EXPECT_EQ(item.width, 200);
        EXPECT_EQ(item.height, 400);
        expectExportedUpright(item);
    }
}
