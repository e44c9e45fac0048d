#include "document/BuiltInTemplate.h"
#include "fixtures/ByteOrder.h"
#include "fixtures/GifWriter.h"
#include "fixtures/TiffWriter.h"
#include "fixtures/WebpWriter.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/render/CompositionRenderer.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QtEndian>

#include <sys/resource.h>
#include <turbojpeg.h>

using namespace ImagingFixtures;

namespace {

// The process's peak resident memory so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A small PNG whose first chunk after the header is a compressed text chunk
// claiming 2 GiB, swallowing the rest of the file.
QByteArray pngWithHugeTextChunk()
{
    QByteArray png = encode(noisyImage(64, 64), "png");
    return png.insert(33, ByteOrder::be32(0x7FFFFFFF) + "zTXt"); // after the signature (8) and IHDR (25)
}

// A progressive 4:4:4 JPEG of a few hundred bytes whose frame header is
// rewritten to claim 16384 x 16384: decoding it would keep 1.6 GB of DCT
// coefficients.
QByteArray progressiveClaiming16384()
{
    const QImage image = noisyImage(64, 64);
    tjhandle compressor = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, image.constBits(), 64, int(image.bytesPerLine()), 64, TJPF_BGRX, &data, &size,
                TJSAMP_444, 90, TJFLAG_PROGRESSIVE);
    QByteArray jpeg(reinterpret_cast<const char*>(data), qsizetype(size));
    tjFree(data);
    tjDestroy(compressor);
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    EXPECT_GT(sof, 0);
    qToBigEndian<quint16>(16384, jpeg.data() + sof + 5);
    qToBigEndian<quint16>(16384, jpeg.data() + sof + 7);
    return jpeg;
}

// A HEIC whose size box claims 65535 x 1 for an image of `size`.
QByteArray heicWithLyingSizeBox(const ScopedLibrary& library, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 220));
    const QString path = library.filePath(QStringLiteral("source.heic"));
    if (!writeHeic(path, image, 1, {}))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray heic = file.readAll();
    const qsizetype ispe = heic.indexOf("ispe");
    EXPECT_GT(ispe, 0);
    qToBigEndian<quint32>(65535, heic.data() + ispe + 8); // after the version and flags
    qToBigEndian<quint32>(1, heic.data() + ispe + 12);
    return heic;
}

// What a TIFF's first directory claims: an RGB image in one strip.
struct TiffClaim {
    quint32 width;
    quint32 height;
    quint16 samples; // a pixel
    quint16 bits; // a sample
    quint32 rowsPerStrip;
    bool compressed = true; // LZW over 100 bytes of data, else the whole strip uncompressed
};

// A little-endian TIFF of a few hundred bytes making the claim: header,
// strip, then the directory, as libtiff writes them.
QByteArray tiffClaiming(const TiffClaim& claim)
{
    const quint32 stripBytes =
        claim.compressed ? 100 : claim.width * claim.rowsPerStrip * claim.samples * claim.bits / 8;
    const TiffWriter tiff(false);
    const QList<QByteArray> entries = {
        tiff.entry(256, 4, claim.width),
        tiff.entry(257, 4, claim.height),
        tiff.entry(258, 3, claim.bits),
        tiff.entry(259, 3, claim.compressed ? 5 : 1),
        tiff.entry(262, 3, 2), // RGB
        tiff.entry(273, 4, 8),
        tiff.entry(277, 3, claim.samples),
        tiff.entry(278, 4, claim.rowsPerStrip),
        tiff.entry(279, 4, stripBytes),
        tiff.entry(284, 3, 1), // contiguous
    };
    return tiff.header(8 + stripBytes) + QByteArray(qsizetype(stripBytes), '\x80') + tiff.directory(entries);
}

} // namespace

TEST(BoundedDecode, HeadersClaimingHugeWorkAreUnreadableWithinTheMemoryBound)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"png text chunk claiming 2 GiB", pngWithHugeTextChunk()},
        {"progressive jpeg claiming 16384 x 16384", progressiveClaiming16384()},
        {"tiff claiming 65535 samples a pixel", tiffClaiming({65535, 900, 65535, 8, 40})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QStringLiteral("hostile.img"), c.bytes);
        const qint64 before = peakMemory();
        expectUnreadable([&] { pipeline.inspectNow(ImportedFile{path}); });
        expectUnreadable([&] { pipeline.thumbnailNow(QStringLiteral("hostile.img"), 240); });
        EXPECT_TRUE(ImageDecoder::read(path, 4096).isNull());
        EXPECT_LT(peakMemory() - before, qint64(1) << 30);
    }
}

// A TIFF's header is checked against the decode bound through libtiff
// opened with a cap on every allocation, before Qt's reader, which opens
// libtiff without one, is handed the file; and libtiff's own warnings, from
// either, never reach the terminal.
TEST(BoundedDecode, TiffHeadersAreCheckedBeforeQtsReaderSeesThem)
{
    ScopedLibrary library;
    const struct {
        const char* name;
        TiffClaim claim;
        bool readable;
    } cases[] = {
        {"65535 x 900, 65535 samples a pixel: Qt's reader asks for 160 GiB", {65535, 900, 65535, 8, 40}, false},
        {"64 samples a pixel in strips of 2 GiB", {8192, 8192, 64, 8, 4096}, false},
        {"one 16-bit strip of 2 GiB", {16384, 16384, 4, 16, 16384}, false},
        {"an extra sample the header leaves undeclared", {16, 16, 4, 8, 16, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QStringLiteral("claim.tif"), tiffClaiming(c.claim));
        testing::internal::CaptureStderr();
        const auto size = ImageDecoder::uprightSize(path);
        const QImage image = ImageDecoder::read(path, 4096);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(size.has_value(), c.readable);
        EXPECT_EQ(image.isNull(), !c.readable);
        EXPECT_EQ(printed, "");
    }
}

TEST(BoundedDecode, HeicSizeComesFromTheDecodedImage)
{
    ScopedLibrary library;
    const QByteArray heic = heicWithLyingSizeBox(library, {320, 200});
    if (heic.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    ImagePipeline pipeline;
    const QString path = library.write(QStringLiteral("lying.heic"), heic);
    const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    EXPECT_EQ(item.size(), QSizeF(320, 200));
    EXPECT_EQ(pipeline.thumbnailNow(item.file, 160).size(), QSize(160, 100));
    EXPECT_EQ(ImageDecoder::read(path, 160).size(), QSize(160, 100));
}

TEST(BoundedDecode, AnImportIsDecodedOnceForTheSizesShownAfterIt)
{
    // Inspection, thumbnails, palette, preview and blurred background: a
    // format that cannot decode reduced (PNG, TIFF, HEIC) is decoded whole
    // once; a JPEG once for the small sizes and once for the preview.
    ScopedLibrary library;
    struct Case {
        const char* name;
        QString file;
        int decodes;
    };
    QList<Case> cases{{"png", QStringLiteral("photo.png"), 1},
                      {"tiff", QStringLiteral("photo.tif"), 1},
                      {"jpeg", QStringLiteral("photo.jpg"), 2}};
    const QImage pixels = noisyImage(1500, 1000);
    library.write(QStringLiteral("photo.png"), encode(pixels, "png"));
    library.write(QStringLiteral("photo.tif"), encode(pixels, "tiff"));
    library.write(QStringLiteral("photo.jpg"), encode(pixels, "jpeg"));
    if (writeHeic(library.filePath(QStringLiteral("photo.heic")), pixels, 1, {}))
        cases.append({"heic", QStringLiteral("photo.heic"), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePipeline pipeline;
        PhotoItem item = pipeline.inspectNow(ImportedFile{library.filePath(c.file)});
        EXPECT_EQ(item.size(), QSizeF(1500, 1000));
        EXPECT_EQ(pipeline.thumbnailNow(item.file, 240).size(), QSize(240, 160));
        EXPECT_EQ(pipeline.thumbnailNow(item.file, 180).size(), QSize(180, 120));
        EXPECT_EQ(pipeline.thumbnailNow(item.file, 1400).size(), QSize(1400, 933));
        EXPECT_FALSE(pipeline.primaryColorsNow(item.file).isEmpty());
        item.settings.background = Backdrop::blur;
        EXPECT_TRUE(pipeline.backgroundPreviewNow(item, 1200).has_value());
        EXPECT_EQ(pipeline.fileDecodesForTesting(), c.decodes);

        // A file replaced under the same name is never answered from the old copy.
        QFile::remove(library.filePath(c.file));
        QThread::msleep(20);
        library.write(c.file, encode(noisyImage(300, 300), "png"));
        EXPECT_EQ(pipeline.thumbnailNow(item.file, 240).size(), QSize(240, 240));
    }
}

TEST(BoundedDecode, BatchMemoryIsGivenBackWhenThePipelineGoesIdle)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    pipeline.setIdleReleaseDelayForTesting(std::chrono::hours(1));
    const QString path = library.write(QStringLiteral("photo.jpg"), encode(noisyImage(1200, 800), "jpeg"));
    PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    ExportOptions options;
    options.longEdge = 1600;
    QSize canvas;
    for (int i = 0; i < 2; ++i) {
        const QString exported = pipeline.exportPhotoNow(item, options);
        canvas = QImageReader(exported).size();
        QFile::remove(exported);
    }
    // Kept between the photos of a batch: render bitmap, decode buffers, encoder output.
    EXPECT_GT(pipeline.retainedBytes(), qint64(canvas.width()) * canvas.height() * 4);

    pipeline.setIdleReleaseDelayForTesting(std::chrono::milliseconds(0));
    EXPECT_TRUE(waitUntil([&] { return pipeline.retainedBytes() == 0; }));

    // And the next batch works from fresh memory.
    const QString again = pipeline.exportPhotoNow(item, options);
    EXPECT_EQ(QImageReader(again).size(), canvas);
    QFile::remove(again);
}

TEST(BoundedDecode, FilmPanoramaIsDecodedAtTheSizeItShows)
{
    // A 3:1 panorama of 2-pixel stripes in a 3:2 film gate: the gate crops
    // its sides, so the photo is drawn much wider than the canvas. Decoded
    // at the canvas's long edge and enlarged by the crop, the stripes would
    // blur and alias away; decoded at the drawn size they keep their contrast.
    ScopedLibrary library;
    ImagePipeline pipeline;
    QImage stripes(3000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 3000; ++x)
            stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(240, 240, 240) : qRgb(15, 15, 15));
    const QString path = library.write(QStringLiteral("pano.jpg"), encode(stripes, "jpeg", 98));
    PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    item.settings = BuiltInTemplate::fromId(QStringLiteral("film"))->make(item.settings, {});
    ExportOptions options;
    options.longEdge = 1600;
    const QString exported = pipeline.exportPhotoNow(item, options);
    const QImage image(exported);
    QFile::remove(exported);
    ASSERT_FALSE(image.isNull());
    const auto placement = CompositionRenderer::photoPlacement(item, item.settings, image.size());
    ASSERT_GT(placement.drawn.width(), 2 * placement.visible.width()); // the crop enlarges
    const QPoint centre = placement.visible.center().toPoint();
    int low = 255, high = 0;
    for (int x = centre.x() - 20; x < centre.x() + 20; ++x) {
        low = std::min(low, qGreen(image.pixel(x, centre.y())));
        high = std::max(high, qGreen(image.pixel(x, centre.y())));
    }
    EXPECT_GT(high - low, 180);
}

// Qt's GIF reader allocates the whole logical screen and its WebP reader an
// animation's whole canvas before they decode a pixel, whatever frame is
// drawn on them: the header counts that memory first, against a bound in
// proportion to the frame, so a small file claiming a vast canvas is
// refused before anything is allocated, while real animations read.
TEST(BoundedDecode, CanvasesQtsReadersAllocateAreCountedFirst)
{
    const QImage dot = markedImage(1, 1);
    const QImage marked = markedImage(300, 200);
    const QByteArray still = encode(markedImage(96, 64), "webp", 100);
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize shown; // empty: refused
        qint64 asked; // at least, as Qt's reader's image and its conversion
        QPoint red = {}; // within the frame's red corner, on the canvas
    };
    const Case cases[] = {
        {"gif: a 16383 x 16383 screen holding one 1 x 1 frame", GifWriter::file({16383, 16383}, dot), {},
         qint64(16383) * 16383 * 8},
        {"gif: a 4000 x 4000 screen holding one 1 x 1 frame", GifWriter::file({4000, 4000}, dot), {},
         qint64(4000) * 4000 * 8},
        {"webp: a 1 x 1 frame on a 16383 x 16383 canvas",
         WebpWriter::animated(encode(dot, "webp", 100), {16383, 16383}, {1, 1}), {}, qint64(16383) * 16383 * 8},
        {"gif: a frame filling its screen", GifWriter::file({300, 200}, marked), {300, 200}, 300 * 200 * 8, {5, 5}},
        {"gif: a frame on part of its screen", GifWriter::file({400, 300}, marked, {20, 10}), {400, 300},
         400 * 300 * 8, {25, 15}},
        {"webp: an animation as img2webp writes it", WebpWriter::animated(still, {96, 64}, {96, 64}), {96, 64},
         96 * 64 * 12, {5, 5}},
        {"webp: a frame on part of its canvas", WebpWriter::animated(still, {200, 100}, {96, 64}, {40, 20}),
         {200, 100}, 200 * 100 * 8 + 96 * 64 * 4, {45, 25}},
    };
    ScopedLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = library.write(QStringLiteral("canvas.img"), c.bytes);
        const qint64 before = peakMemory();
        const QImage image = ImageDecoder::read(path, 100000);
        const DecodeWork::Tally work = DecodeWork::lastOnThisThread();
        EXPECT_GE(work[DecodeWork::Kind::allocatedBytes], c.asked);
        EXPECT_LT(peakMemory() - before, qint64(64) << 20);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.shown);
        EXPECT_EQ(work.exceeded, c.shown.isEmpty());
        if (!image.isNull()) {
            const QColor red = image.pixelColor(c.red);
            EXPECT_TRUE(red.red() > 180 && red.green() < 80 && red.blue() < 80) << red.name().toStdString();
        }
    }
}
