/*
 * Tests the image pipeline and decoder end to end. Each test writes its files into a
 * ScopedLibrary, then reads them back through ImagePipeline's synchronous calls (thumbnailNow,
 * inspectNow, primaryColorsNow, backgroundPreviewNow) or straight through ImageDecoder, and
 * compares sizes, formats, the place of a marked block, or pixels against Qt's own reader. Names
 * given to the pipeline are relative to the library, while ImageDecoder and inspectNow take full
 * paths. Failures to read are checked through expectUnreadable, or by catching PipelineError where
 * a read must succeed.
 */
#include "fixtures/GifWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/render/ImageResampler.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <functional>

using namespace ImagingFixtures;

namespace {

// Writes a marked JPEG of the given stored size, optionally with an EXIF orientation.
QString writeJpeg(const ScopedLibrary& library, const QString& name, QSize stored, int orientation = 0)
{
    // The picture's red top-left block lets a test see where the stored top-left ended up after
    // turning.
    const QString path = library.write(name, encode(markedImage(stored.width(), stored.height()), "jpeg"));
    // Orientation 0 writes no EXIF tag at all, unlike 1, which writes an explicit upright tag.
    if (orientation > 0)
        writeExif(path, {{"Exif.Image.Orientation", QString::number(orientation)}});
    return path;
}

} // namespace

// The thumbnail is turned upright first and then fitted so its longer side is at most maxPixel,
// never enlarged. For example, 4000x3000 with orientation 6 is upright 3000x4000, and fitting 4000
// into 1400 gives 1050x1400. A 300x200 file asked for 1400 stays 300x200.
TEST(ImageDecoding, UprightDownsampledNeverEnlarged)
{
    struct Case {
        QSize stored;
        int orientation;
        int maxPixel;
        QSize expected;
        // Given as 0 or 1 on each axis, so {1, 0} is the top-right corner, as the case notes read.
        QPoint redCorner; // where the stored top-left block must end up
    };
    const Case cases[] = {
        {{4000, 3000}, 6, 1400, {1050, 1400}, {1, 0}}, // turned clockwise: top-left goes top-right
        {{4000, 3000}, 8, 240, {180, 240}, {0, 1}},    // turned counter-clockwise: bottom-left
        {{4000, 3000}, 3, 1400, {1400, 1050}, {1, 1}},
        {{4000, 3000}, 1, 1400, {1400, 1050}, {0, 0}},
        {{300, 200}, 1, 1400, {300, 200}, {0, 0}},     // smaller than asked: own size
        {{300, 200}, 6, 1400, {200, 300}, {1, 0}},
    };
    // One library and pipeline serve every case, and photo.jpg is overwritten before each read.
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.width() << "x" << c.stored.height() << " o" << c.orientation
                                        << " @" << c.maxPixel);
        writeJpeg(library, QStringLiteral("photo.jpg"), c.stored, c.orientation);
        const QImage image = pipeline.thumbnailNow(QStringLiteral("photo.jpg"), c.maxPixel);
        EXPECT_EQ(image.size(), c.expected);
        // A JPEG carries no alpha, so the thumbnail is opaque RGB32.
        EXPECT_TRUE(image.format() == QImage::Format_RGB32);
        EXPECT_TRUE(redNear(image, c.redCorner));
    }
}

// Each of the eight EXIF orientations must give the same upright picture that writeTurnedJpeg
// returns as its expectation. The stored 240x160 fits 240 in either turn, so no scaling hides a
// mistake.
TEST(ImageDecoding, EveryOrientationMatchesQtsOwnReader)
{
    // An asymmetric picture: any wrong turn or mirror moves its pixels.
    QImage stored = ImagingFixtures::noisyImage(240, 160);
    QPainter(&stored).fillRect(QRect(0, 0, 60, 20), Qt::red);
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // The file name stays the same across orientations, and each write replaces the last.
        const QImage expected = writeTurnedJpeg(library.filePath(QStringLiteral("o.jpg")), stored, orientation);
        const QImage image = pipeline.thumbnailNow(QStringLiteral("o.jpg"), 240);
        ASSERT_EQ(image.size(), expected.size());
        // The largest absolute grey difference over all pixels. The allowance of 8 absorbs JPEG
        // coding error, not a wrong turn, which would move the red block by far more.
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                worst = std::max(worst, std::abs(qGray(image.pixel(x, y)) - qGray(expected.pixel(x, y))));
        EXPECT_LE(worst, 8);
    }
}

// The decoder is picked by the bytes, not the extension: jpeg-named.png holds JPEG data and must
// still read.
TEST(ImageDecoding, ReadsQtFormatsByContent)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    QImage translucent(80, 40, QImage::Format_ARGB32);
    // Blue at alpha 128, so the check below can see whether transparency survives the downscale.
    translucent.fill(QColor(0, 0, 255, 128));
    library.write(QStringLiteral("a.png"), encode(translucent, "png"));
    // Quality 100, so lossy WebP keeps the red corner recognisable.
    library.write(QStringLiteral("b.webp"), encode(markedImage(80, 40), "webp", 100));
    library.write(QStringLiteral("c.tiff"), encode(markedImage(80, 40), "tiff"));
    library.write(QStringLiteral("jpeg-named.png"), encode(markedImage(80, 40), "jpeg"));

    const QImage png = pipeline.thumbnailNow(QStringLiteral("a.png"), 40);
    // 80x40 fitted to 40 on its longer side gives 40x20.
    EXPECT_EQ(png.size(), QSize(40, 20));
    // Alpha is kept, and the pixels come back premultiplied.
    EXPECT_EQ(png.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(qAlpha(png.pixel(20, 10)), 128, 2);
    for (const char* name : {"b.webp", "c.tiff", "jpeg-named.png"}) {
        SCOPED_TRACE(name);
        const QImage image = pipeline.thumbnailNow(QString::fromLatin1(name), 40);
        EXPECT_EQ(image.size(), QSize(40, 20));
        EXPECT_TRUE(redNear(image, {0, 0}));
    }
}

// What is read is named once: JPEG, PNG, TIFF, HEIF and WebP, BMP and GIF.
// The other formats Qt could decode (icons, portable maps, X pixmaps and
// bitmaps, drawings) are no photos and have no bound written for them:
// unreadable at import, as any other file that is no image, whatever their
// name; a BMP named as an icon is a BMP.
TEST(ImageDecoding, ReadsTheFormatsItNamesAndNoOther)
{
    const QImage marked = markedImage(80, 40);
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='80' height='40'>"
                         "<rect width='80' height='40' fill='red'/></svg>");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool reads;
    };
    // Content decides both ways: BMP bytes named .ico read, and icon bytes named .bmp do not.
    const Case cases[] = {
        {"photo.bmp", encode(marked, "bmp"), true},
        {"photo.gif", GifWriter::file({80, 40}, marked), true},
        {"bmp-named.ico", encode(marked, "bmp"), true},
        {"icon.ico", encode(marked, "ico"), false},
        {"icon-named.bmp", encode(marked, "ico"), false},
        {"photo.ppm", encode(marked, "ppm"), false},
        {"photo.pgm", encode(marked, "pgm"), false},
        {"photo.xpm", encode(marked, "xpm"), false},
        {"photo.xbm", encode(marked, "xbm"), false},
        {"drawing.svg", svg, false},
    };
    ScopedLibrary library;
    ImagePipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QString::fromLatin1(c.name), c.bytes);
        // A format that is not read must fail in inspection and in thumbnailing alike, and must
        // give no upright size.
        if (!c.reads) {
            expectUnreadable([&] { pipeline.inspectNow(ImportedFile{path}); });
            expectUnreadable([&] { pipeline.thumbnailNow(QString::fromLatin1(c.name), 40); });
            EXPECT_FALSE(ImageDecoder::uprightSize(path));
            continue;
        }
        // A PipelineError thrown for a format that should read is reported as a failure of that
        // case, and the loop goes on to the next one.
        try {
            // inspectNow reports the upright size of the whole file, here the stored 80x40.
            EXPECT_EQ(pipeline.inspectNow(ImportedFile{path}).size(), QSizeF(80, 40));
            const QImage image = pipeline.thumbnailNow(QString::fromLatin1(c.name), 40);
            EXPECT_EQ(image.size(), QSize(40, 20));
            EXPECT_TRUE(redNear(image, {0, 0}));
        } catch (const PipelineError&) {
            ADD_FAILURE() << "unreadable";
        }
    }
}

// writeHeic returns false when no HEVC encoder is available, and the test is skipped rather than
// failed.
TEST(ImageDecoding, HeicAppliesTheContainerRotationOnce)
{
    ScopedLibrary library;
    // Stored landscape, turned clockwise by the container; the EXIF block says
    // the same, which must not turn it a second time.
    if (!writeHeic(library.filePath(QStringLiteral("photo.HEIC")), markedImage(320, 160), 6,
                   {{"Exif.Image.Orientation", QStringLiteral("6")}, {"Exif.Image.Make", QStringLiteral("Fuji")}}))
        GTEST_SKIP() << "no HEVC encoder";
    ImagePipeline pipeline;
    // Stored 320x160, the picture is 160x320 once turned, and fitting to 80 gives 40x80. A second
    // turn from the EXIF tag would give 80x40 instead.
    const QImage image = pipeline.thumbnailNow(QStringLiteral("photo.HEIC"), 80);
    EXPECT_EQ(image.size(), QSize(40, 80));
    EXPECT_TRUE(redNear(image, {1, 0}));

    const PhotoItem item = pipeline.inspectNow(ImportedFile{library.filePath(QStringLiteral("photo.HEIC"))});
    // inspectNow reports the upright size, with width and height swapped from what is stored.
    EXPECT_EQ(item.width, 160);
    EXPECT_EQ(item.height, 320);
    // The EXIF block is still read for its other tags: the camera make fills the brand layer's
    // text.
    EXPECT_EQ(item.settings.layers[LayerIndex::brand].text, QStringLiteral("Fuji"));
}

// Only a regular file directly in the library is read: a missing name, one that climbs out with
// "..", one in a subfolder (a/b.jpg exists yet is refused), an empty name, "." and a directory all
// fail. Each fails for thumbnails and primary colours alike.
TEST(ImageDecoding, MissingOrOutsideFilesAreUnreadable)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    QDir(library.path()).mkdir(QStringLiteral("a"));
    writeJpeg(library, QStringLiteral("a/b.jpg"), {40, 30});
    writeJpeg(library, QStringLiteral("x.jpg"), {40, 30});
    for (const char* name : {"missing.jpg", "../x.jpg", "a/b.jpg", "", ".", "..", "a"}) {
        SCOPED_TRACE(name);
        expectUnreadable([&] { pipeline.thumbnailNow(QString::fromLatin1(name), 100); });
        expectUnreadable([&] { pipeline.primaryColorsNow(QString::fromLatin1(name)); });
    }
}

// A TIFF cut short (its directory first, as editors and scanners write
// them, so what is lost is image data), or with a strip or tile never
// written (no offset, no bytes, as an interrupted writer leaves it), is
// unreadable whichever reader takes it: never framed with blank or grey
// rows. A whole file with bytes after its image data, or a gap before it,
// decodes.
TEST(ImageDecoding, TiffCutShortIsUnreadable)
{
    using ColourFixtures::TiffLayout;
    using Compression = TiffLayout::Compression;
    // The same 96x96 picture is used for every RGB, grey and Lab layout. CMYK uses its own ink
    // samples.
    const QImage image = ColourFixtures::picture(96, 96);
    const QImage inks = ColourFixtures::cmykSamples(96);
    const auto rgb = [&](const TiffLayout& layout) { return ColourFixtures::rgbTiff(image, layout); };
    const auto cmyk = [&](const TiffLayout& layout) {
        // 16-bit CMYK files take the ink samples widened to 16 bits, so the stored samples match
        // the layout's depth.
        return ColourFixtures::cmykTiff(layout.bits == 16 ? ColourFixtures::widened(inks) : inks,
                                        ColourFixtures::cmyk(), layout);
    };
    const auto lab = [&](const TiffLayout& layout) { return ColourFixtures::labTiff(image, layout); };
    const struct {
        const char* name;
        std::function<QByteArray(const TiffLayout&)> make;
        TiffLayout layout;
    } layouts[] = {
        {"RGB, uncompressed strips", rgb, {.compression = Compression::none}},
        {"RGB, LZW strips", rgb, {}},
        {"RGB, deflate tiles", rgb, {.tiled = true, .compression = Compression::deflate}},
        {"RGB, planes", rgb, {.planar = true}},
        {"RGB, 16-bit deflate strips", rgb, {.bits = 16, .compression = Compression::deflate}},
        {"RGB and unassociated alpha, LZW strips", rgb, {.extraSamples = {2}}},
        {"RGB, 16-bit planes", rgb, {.bits = 16, .planar = true}},
        {"RGB, 16-bit LZW tiles", rgb, {.bits = 16, .tiled = true}},
        {"RGB and associated alpha, uncompressed planes",
         rgb, {.planar = true, .compression = Compression::none, .extraSamples = {1}}},
        {"grey and unassociated alpha, deflate tiles",
         [&](const TiffLayout& layout) { return ColourFixtures::greyTiff(image, {}, layout); },
         {.tiled = true, .compression = Compression::deflate, .extraSamples = {2}}},
        {"grey, LZW strips",
         [&](const TiffLayout& layout) { return ColourFixtures::greyTiff(image, {}, layout); }, {}},
        {"CMYK with its profile, LZW strips", cmyk, {}},
        {"CMYK with its profile, 16-bit deflate tiles",
         cmyk, {.bits = 16, .tiled = true, .compression = Compression::deflate}},
        {"Lab, uncompressed strips", lab, {.compression = Compression::none}},
        {"Lab, 16-bit LZW tiles in planes", lab, {.bits = 16, .planar = true, .tiled = true}},
    };
    // directoryFirst lays the file out with its directory ahead of the image data and reports
    // where that data starts (imageData). Every cut therefore removes pixels, never the directory.
    // The uncut file must decode to the full size first, or no cut proves anything.
    const auto check = [](const QByteArray& tiff, QSize size) {
        const auto whole = ColourFixtures::directoryFirst(tiff);
        const QImage expected = ColourFixtures::decoded(whole.bytes);
        ASSERT_EQ(expected.size(), size);
        // The number of bytes of image data, from its start to the end of the file.
        const qsizetype data = whole.bytes.size() - whole.imageData;
        const struct {
            const char* name;
            qsizetype end;
        } cuts[] = {
            {"one byte short", whole.bytes.size() - 1},
            {"in the last block", whole.bytes.size() - std::min<qsizetype>(40, data / 2)},
            {"half the image data", whole.imageData + data / 2},
            {"no image data", whole.imageData},
        };
        for (const auto& cut : cuts) {
            SCOPED_TRACE(cut.name);
            // Every cut must give a null image, not a picture with blank rows.
            EXPECT_TRUE(ColourFixtures::decoded(whole.bytes.left(cut.end)).isNull());
        }
        // 1000 extra bytes after a whole file change nothing in the decoded pixels.
        EXPECT_EQ(ColourFixtures::decoded(whole.bytes + QByteArray(1000, '\x55')), expected) << "trailing bytes";
        // The 333 passed to directoryFirst sets the gap that the message names before the image
        // data, and the result must equal the plain decode.
        EXPECT_EQ(ColourFixtures::decoded(ColourFixtures::directoryFirst(tiff, 333).bytes), expected)
            << "a gap before the image data";
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        check(layout.make(layout.layout), image.size());
        // Leaving block 0 or block 3 unwritten (no offset, no bytes) must make the whole file
        // unreadable, for every layout.
        for (const int block : {0, 3}) {
            TiffLayout unwritten = layout.layout;
            unwritten.unwrittenBlock = block;
            EXPECT_TRUE(ColourFixtures::decoded(layout.make(unwritten)).isNull())
                << "block " << block << " never written";
        }
    }
}

namespace {

// `image` with `coverage` (Format_Grayscale8) as its alpha, not premultiplied.
QImage withStraightAlpha(const QImage& image, const QImage& coverage)
{
    // coverage must be Format_Grayscale8 and the same size as image, because its bytes are read
    // one per pixel as alpha.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), coverage.constScanLine(y)[x]));
        }
    return out;
}

// The grey of `image` (its blue channel) in all three channels, alpha kept.
QImage greyOf(const QImage& image)
{
    // Taking only blue makes the expectation match what greyTiff stores from a colour source.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.setPixel(x, y, qRgba(qBlue(p), qBlue(p), qBlue(p), qAlpha(p)));
        }
    return out;
}

} // namespace

// An RGB or grey TIFF reads as the pixels it stores, however an editor
// lays it out: 8 or 16 bits a sample (both bytes of a 16-bit one count),
// or 1, 2, 4, 12 or 32, strips or tiles, contiguous or in planes, its
// alpha kept as transparency
// whether the colours are multiplied by it or not, an extra sample that is
// no alpha passed over, white-is-zero grey turned back; whole, a part from
// the middle of a strip or tile on, and reduced.
TEST(ImageDecoding, TiffRgbAndGreyReadAsStoredInEveryLayout)
{
    using ColourFixtures::TiffLayout;
    using Compression = TiffLayout::Compression;
    // TIFF ExtraSamples values: 0 is a sample that is no alpha, 1 is premultiplied alpha and 2 is
    // straight alpha.
    constexpr quint16 unspecified = 0, associated = 1, unassociated = 2;
    constexpr int side = 96;
    const struct {
        const char* name;
        bool grey;
        TiffLayout layout;
    } cases[] = {
        {"RGB, 8-bit strips", false, {}},
        {"RGB, 8-bit tiles, uncompressed", false, {.tiled = true, .compression = Compression::none}},
        {"RGB, 8-bit planes", false, {.planar = true}},
        {"RGB, 16-bit strips, deflate with predictor",
         false, {.bits = 16, .compression = Compression::deflate, .predictor = true}},
        {"RGB, 16-bit planes", false, {.bits = 16, .planar = true}},
        {"RGB, 16-bit tiles", false, {.bits = 16, .tiled = true}},
        {"RGB, 16-bit tiles in planes, uncompressed",
         false, {.bits = 16, .planar = true, .tiled = true, .compression = Compression::none}},
        {"RGB, 8-bit planes, unassociated alpha", false, {.planar = true, .extraSamples = {unassociated}}},
        {"RGB, 8-bit strips, associated alpha", false, {.extraSamples = {associated}}},
        {"RGB, 16-bit planes, associated alpha", false, {.bits = 16, .planar = true, .extraSamples = {associated}}},
        {"RGB, 16-bit tiles, unassociated alpha", false, {.bits = 16, .tiled = true, .extraSamples = {unassociated}}},
        {"RGB, an extra sample that is no alpha", false, {.extraSamples = {unspecified}}},
        {"grey, 8-bit strips", true, {}},
        {"grey, 16-bit tiles", true, {.bits = 16, .tiled = true}},
        {"grey, 8-bit strips, unassociated alpha", true, {.extraSamples = {unassociated}}},
        {"grey, 8-bit planes, associated alpha", true, {.planar = true, .extraSamples = {associated}}},
        {"grey, white is zero", true, {.whiteIsZero = true}},
        {"grey, 16-bit, white is zero", true, {.bits = 16, .whiteIsZero = true}},
        {"grey, 1-bit, white is zero, uncompressed", true, {.bits = 1, .compression = Compression::none, .whiteIsZero = true}},
        {"grey, 2-bit tiles", true, {.bits = 2, .tiled = true}},
        {"grey, 4-bit, unassociated alpha", true, {.bits = 4, .extraSamples = {unassociated}}},
        {"grey, 12-bit tiles", true, {.bits = 12, .tiled = true}},
        {"RGB, 12-bit strips, deflate", false, {.bits = 12, .compression = Compression::deflate}},
        {"RGB, 32-bit planes", false, {.bits = 32, .planar = true}},
    };
    // The expectation is the source quantised to the layout's bit depth by storedAt. It is
    // premultiplied when an alpha sample is present and opaque RGB32 otherwise, so a sample of
    // type unspecified must be dropped, not taken as alpha.
    const auto check = [&](bool grey, const TiffLayout& layout, const QImage& source) {
        const int edge = source.width(); // a square
        const QList<quint16>& extra = layout.extraSamples;
        const bool hasAlpha = extra.contains(associated) || extra.contains(unassociated);
        const QImage stored = ColourFixtures::storedAt(grey ? greyOf(source) : source, layout.bits);
        const QImage expected =
            stored.convertToFormat(hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const ColourFixtures::TempFile tiff(grey ? ColourFixtures::greyTiff(source, {}, layout)
                                                 : ColourFixtures::rgbTiff(source, layout));

        // Asking for the full edge means no scaling. Format, alpha plane and colours must all
        // match exactly.
        const QImage whole = ImageDecoder::read(tiff.path, edge);
        ASSERT_EQ(whole.size(), expected.size());
        EXPECT_EQ(whole.format(), expected.format());
        EXPECT_EQ(whole.convertToFormat(QImage::Format_Alpha8), expected.convertToFormat(QImage::Format_Alpha8));
        EXPECT_EQ(ColourFixtures::maxDifference(whole, expected), 0);

        // The bottom-right quarter, 48x48 at (48, 48) for a 96 square. readRegion takes it as the
        // fractions (0.5, 0.5, 0.5, 0.5) of the image and may differ by one level at most.
        const QRect quarter(edge / 2, edge / 2, edge / 2, edge / 2);
        const QImage part = ImageDecoder::readRegion(tiff.path, QRectF(0.5, 0.5, 0.5, 0.5), quarter.size());
        EXPECT_LE(ColourFixtures::maxDifference(part, expected.copy(quarter)), 1);
        // Asking for a third of the edge gives a 32x32 image, which must match ImageResampler's
        // own downscale of the expectation within one level.
        const QImage reduced = ImageDecoder::read(tiff.path, edge / 3);
        ASSERT_EQ(reduced.size(), QSize(edge / 3, edge / 3));
        EXPECT_LE(ColourFixtures::maxDifference(reduced, ImageResampler::resampled(expected, reduced.size())), 1);
    };
    // Straight alpha on the source, so each case also tests the premultiplying that associated and
    // unassociated alpha need.
    const QImage source = withStraightAlpha(ColourFixtures::picture(side, side), ColourFixtures::coverage(side));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.grey, c.layout, source);
    }
    // Strips larger than the band a reader holds at once (a photo in one
    // strip, as some writers store it): a band is part of a strip, or spans
    // the end of one and the start of the next.
    const int large = 1600;
    const QImage photo = withStraightAlpha(ColourFixtures::picture(large, large), ColourFixtures::coverage(large));
    // With 1600 rows, the photo lies in one strip of 1600 rows. With strips of 1000 rows, one
    // strip of 1000 is followed by one of 600, so a band can cross the boundary between them.
    for (const int stripRows : {large, 1000}) {
        SCOPED_TRACE(testing::Message() << "16-bit planes and alpha, strips of " << stripRows << " rows");
        check(false,
              {.bits = 16, .planar = true, .compression = Compression::deflate, .extraSamples = {unassociated},
               .stripRows = stripRows},
              photo);
    }
}

// A TIFF's Orientation tag turns the photo upright exactly once, whichever
// reader takes the file: as Qt's own reader turns an 8-bit RGB TIFF, for
// every orientation, and a part of the upright photo from the right place.
TEST(ImageDecoding, TiffOrientationIsAppliedOnce)
{
    using ColourFixtures::TiffLayout;
    // A 96x64 picture, not square, so a turn by 90 degrees changes the size the check compares.
    const QImage stored = ColourFixtures::picture(96, 64);
    for (quint16 orientation = 1; orientation <= 8; ++orientation) {
        // The reference is Qt's reader with auto-transform on, applied to a plain 8-bit RGB TIFF
        // with the same orientation tag.
        QByteArray plain = ColourFixtures::rgbTiff(stored, {.orientation = orientation});
        QBuffer buffer(&plain);
        QImageReader qts(&buffer);
        qts.setAutoTransform(true);
        const QImage expected = qts.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        // The top-right quarter of the upright picture. The region fractions below are taken in
        // upright coordinates, not stored ones.
        const QRect upperRight(expected.width() / 2, 0, expected.width() / 2, expected.height() / 2);
        const struct {
            const char* name;
            TiffLayout layout;
        } layouts[] = {
            {"8-bit strips", {.orientation = orientation}},
            {"16-bit planes", {.bits = 16, .planar = true, .orientation = orientation}},
        };
        for (const auto& layout : layouts) {
            SCOPED_TRACE(testing::Message() << layout.name << ", orientation " << orientation);
            const ColourFixtures::TempFile tiff(ColourFixtures::rgbTiff(stored, layout.layout));
            // A limit far above the picture's size, so the whole is read unscaled and must match
            // the reference exactly.
            const QImage whole = ImageDecoder::read(tiff.path, 100000);
            EXPECT_EQ(whole.size(), expected.size());
            EXPECT_EQ(ColourFixtures::maxDifference(whole, expected), 0);
            const QImage part = ImageDecoder::readRegion(tiff.path, QRectF(0.5, 0, 0.5, 0.5), upperRight.size());
            EXPECT_LE(ColourFixtures::maxDifference(part, expected.copy(upperRight)), 1);
        }
    }
}

// For a blur backdrop, the preview is the photo itself blurred. Asking for 180 gives 180x120,
// while asking for 1200 gives 500x333 (600x400 fitted to 500 on its longer side), not the size
// asked for.
TEST(BackgroundPreview, FollowsTheBackdrop)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    QImage flat(600, 400, QImage::Format_RGB32);
    flat.fill(QColor(30, 140, 200));
    library.write(QStringLiteral("photo.png"), encode(flat, "png"));
    library.write(QStringLiteral("paper.png"), encode(markedImage(1600, 800), "png"));

    PhotoItem item;
    item.file = QStringLiteral("photo.png");
    item.width = 600;
    item.height = 400;
    item.settings.background = Backdrop::blur;
    for (auto [maxPixel, size] : {std::pair{180, QSize(180, 120)}, std::pair{1200, QSize(500, 333)}}) {
        const auto blurred = pipeline.backgroundPreviewNow(item, maxPixel);
        ASSERT_TRUE(blurred.has_value());
        EXPECT_EQ(blurred->size(), size);
        // A flat photo stays flat up to its edges: no dark fringe.
        for (QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 0)}) {
            const QColor c = blurred->pixelColor(p);
            EXPECT_NEAR(c.red(), 30, 2);
            EXPECT_NEAR(c.green(), 140, 2);
            EXPECT_NEAR(c.blue(), 200, 2);
        }
    }

    item.settings.background = Backdrop::image;
    // An image backdrop with no file chosen gives no preview rather than an error.
    EXPECT_FALSE(pipeline.backgroundPreviewNow(item, 1200).has_value()); // no file chosen
    item.settings.backgroundFile = QStringLiteral("paper.png");
    // The backdrop file is fitted to the size asked for: 1600x800 to 1200 gives 1200x600.
    EXPECT_EQ(pipeline.backgroundPreviewNow(item, 1200)->size(), QSize(1200, 600));
    item.settings.backgroundFile = QStringLiteral("../paper.png");
    // A backdrop file outside the library is refused like any other outside name.
    expectUnreadable([&] { pipeline.backgroundPreviewNow(item, 1200); });
    for (Backdrop backdrop : {Backdrop::solid, Backdrop::gradient}) {
        item.settings.background = backdrop;
        // Solid and gradient backdrops have no picture to preview, so none is returned.
        EXPECT_FALSE(pipeline.backgroundPreviewNow(item, 1200).has_value());
    }
}

TEST(BackgroundPreview, ThumbnailBlurMatchesTheExportBlur)
{
    // A hard black/white edge: the 180-px background must look like the
    // 500-px one shrunk to 180, not sharper.
    ScopedLibrary library;
    ImagePipeline pipeline;
    QImage edge(1000, 500, QImage::Format_RGB32);
    edge.fill(Qt::black);
    QPainter(&edge).fillRect(QRect(500, 0, 500, 500), Qt::white);
    library.write(QStringLiteral("edge.png"), encode(edge, "png"));
    PhotoItem item;
    item.file = QStringLiteral("edge.png");
    item.width = 1000;
    item.height = 500;
    item.settings.background = Backdrop::blur;

    // The larger preview, which is 500 pixels wide as the test note says, is shrunk to 180x90. The
    // direct 180-pixel preview must have a blur at least as soft.
    const QImage large = pipeline.backgroundPreviewNow(item, 1200)->scaled(180, 90, Qt::IgnoreAspectRatio,
                                                                           Qt::SmoothTransformation);
    const QImage small = *pipeline.backgroundPreviewNow(item, 180);
    ASSERT_EQ(small.size(), large.size());
    // The black-white edge at x 500 of 1000 falls near x 90 of 180, so columns 70 to 109 cover the
    // blurred ramp on both sides of it.
    for (int x = 70; x < 110; ++x)
        EXPECT_NEAR(qGray(small.pixel(x, 45)), qGray(large.pixel(x, 45)), 12) << "x " << x;
}

TEST(ImagePipelineQueue, RunsOperationsOffTheCallingThread)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    library.write(QStringLiteral("p.png"), encode(markedImage(64, 32), "png"));
    // Each call returns a future at once. waitForIdle below lets all three finish before any
    // result is read.
    QFuture<QImage> image = pipeline.thumbnail(QStringLiteral("p.png"), 32);
    QFuture<QImage> missing = pipeline.thumbnail(QStringLiteral("nope.png"), 32);
    QFuture<Qt::HANDLE> thread = pipeline.run([] { return QThread::currentThreadId(); });
    pipeline.waitForIdle();
    EXPECT_EQ(image.result().size(), QSize(32, 16));
    // The missing file's failure is raised when its future is waited on, not when the thumbnail is
    // queued.
    expectUnreadable([&] { missing.waitForFinished(); });
    // The work queued through run executes on a thread other than the test's own.
    EXPECT_NE(thread.result(), QThread::currentThreadId());
}
