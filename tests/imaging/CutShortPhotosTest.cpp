#include "fixtures/ByteOrder.h"
#include "fixtures/HeifFixtures.h"
#include "fixtures/LibtiffWriter.h"
#include "fixtures/PngWriter.h"
#include "fixtures/WebpWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/PngFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using ByteOrder::le16;
using ByteOrder::le32;
using ByteOrder::littleEndian;
using ColourFixtures::decoded;

namespace {

// Smooth gradients under fine noise: compresses as a photograph does.
QImage picture()
{
    return ImagingFixtures::noisyImage(320, 240);
}

// The picture fading from opaque at the top to half transparent.
QImage translucentPicture()
{
    QImage image = picture().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - 128 * y / image.height());
    }
    return image;
}

struct JpegCoding {
    bool progressive = false;
    int restartRows = 0;
    bool arithmetic = false;
    bool scanPerComponent = false; // sequential, yet in three scans
    std::vector<jpeg_scan_info> script = {}; // a scan script of its own
};

// Progressive scripts libjpeg's writer takes: a complete file need not send
// every bit of every coefficient. Scans are {components, {indices}, Ss, Se, Ah, Al}.
const std::vector<jpeg_scan_info> withoutLastBits{
    {3, {0, 1, 2}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 2}, {1, {2}, 1, 63, 0, 1},
    {1, {1}, 1, 63, 0, 1},      {1, {0}, 6, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
};
const std::vector<jpeg_scan_info> withoutHighFrequencies{
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 20, 0, 0}, {1, {1}, 1, 20, 0, 0}, {1, {2}, 1, 20, 0, 0}};
// Each component's DC and AC in scans of their own, one component after the other.
const std::vector<jpeg_scan_info> componentAfterComponent{
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 0, 0, 0, 0},
    {1, {1}, 1, 63, 0, 0}, {1, {2}, 0, 0, 0, 0}, {1, {2}, 1, 63, 0, 0},
};

// `image` as libjpeg itself writes it in `coding`.
QByteArray libjpegFile(const QImage& image, const JpegCoding& coding)
{
    const jpeg_scan_info components[] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    const auto setUp = [&](jpeg_compress_struct& info) {
        info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        if (coding.progressive)
            jpeg_simple_progression(&info);
        if (coding.scanPerComponent) {
            info.scan_info = components;
            info.num_scans = 3;
        }
        if (!coding.script.empty()) {
            info.scan_info = coding.script.data();
            info.num_scans = int(coding.script.size());
        }
        info.restart_in_rows = coding.restartRows;
        info.arith_code = coding.arithmetic ? TRUE : FALSE;
    };
    return ColourFixtures::libjpegWritten(image.convertToFormat(QImage::Format_RGB32), setUp);
}

// An animated WebP of `frames` (all one size), each frame the lossy image
// chunk Qt writes for it.
QByteArray animatedWebp(const QList<QImage>& frames)
{
    const QByteArray canvas = WebpWriter::canvas(frames.first().size());
    QByteArray body = "WEBP" + WebpWriter::chunk("VP8X", le32(0x02) + canvas) // animated
                      + WebpWriter::chunk("ANIM", le32(0xFFFFFFFF) + le16(0));
    for (const QImage& frame : frames) {
        const QByteArray image = ImagingFixtures::encode(frame, "webp", 80).mid(12); // after RIFF and WEBP
        const QByteArray placed = littleEndian(0, 6) + canvas + littleEndian(100, 3) + QByteArray(1, '\0');
        body += WebpWriter::chunk("ANMF", placed + image);
    }
    return WebpWriter::riff(body);
}

// Where each marker `second` (after 0xFF) stands in `jpeg`'s data, in file order.
QList<qsizetype> markers(const QByteArray& jpeg, std::function<bool(uchar)> second)
{
    QList<qsizetype> at;
    for (qsizetype i = 2; i + 1 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && second(uchar(jpeg[i + 1])))
            at << i;
    return at;
}

bool isRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

struct Form {
    const char* name;
    const char* extension;
    std::function<QByteArray()> file;
};

// A deflate-compressed TIFF in strips of `rows` rows, its directory first
// as editors write it, so that its image data ends the file.
QByteArray deflateTiff(int rows)
{
    const LibtiffWriter::TiffLayout layout{.compression = LibtiffWriter::TiffLayout::Compression::deflate,
                                           .stripRows = rows};
    return ColourFixtures::directoryFirst(LibtiffWriter::rgbTiff(picture(), layout)).bytes;
}

// Every reader a photo can take: libjpeg's streaming one in each coding,
// Qt's for the JPEGs left to it, both PNG readers, Qt's WebP reader, libheif,
// ours of TIFF.
const std::vector<Form>& forms()
{
    static const std::vector<Form> all{
        {"baselineJpeg", "jpg", [] { return ImagingFixtures::encode(picture(), "jpeg", 90); }},
        {"progressiveJpeg", "jpg", [] { return libjpegFile(picture(), {true, 0, false}); }},
        {"restartJpeg", "jpg", [] { return libjpegFile(picture(), {false, 1, false}); }},
        {"arithmeticJpeg", "jpg", [] { return libjpegFile(picture(), {false, 0, true}); }},
        {"scanPerComponentJpeg", "jpg", [] { return libjpegFile(picture(), {false, 0, false, true}); }},
        {"progressiveScanPerComponentJpeg", "jpg",
         [] { return libjpegFile(picture(), {false, 0, false, false, componentAfterComponent}); }},
        {"progressiveJpegWithoutLastBits", "jpg",
         [] { return libjpegFile(picture(), {false, 0, false, false, withoutLastBits}); }},
        {"progressiveJpegWithoutHighFrequencies", "jpg",
         [] { return libjpegFile(picture(), {false, 0, false, false, withoutHighFrequencies}); }},
        {"cmykJpegWithoutProfile", "jpg",
         [] { return ColourFixtures::cmykJpeg(ColourFixtures::cmykSamples(240), {}); }},
        {"png", "png", [] { return ImagingFixtures::encode(picture(), "png", 0); }},
        {"interlacedPng", "png", [] { return PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, true}, 200); }},
        {"keyed16BitPng", "png", [] { return PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 16, true, false}, 200); }},
        {"lossyWebp", "webp", [] { return ImagingFixtures::encode(picture(), "webp", 80); }},
        {"lossyWebpWithAlpha", "webp", [] { return ImagingFixtures::encode(translucentPicture(), "webp", 80); }},
        {"losslessWebp", "webp", [] { return ImagingFixtures::encode(picture(), "webp", 100); }},
        {"extendedWebp", "webp",
         [] { return ColourFixtures::webpWithProfile(picture(), ColourFixtures::displayP3()); }},
        {"animatedWebp", "webp", [] { return animatedWebp({picture(), picture().mirrored(true, false)}); }},
        {"heic", "heic", [] { return HeifFixtures::single({picture()}); }},
        // Of an odd size, libheif's encoder writes the image and its alpha
        // channel as grids of one padded tile each.
        {"heicWithAlpha", "heic",
         [] { return HeifFixtures::single({translucentPicture().copy(0, 0, 319, 239)}); }},
        {"deflateTiff", "tif", [] { return deflateTiff(picture().height()); }},
        {"deflateTiffStrips", "tif", [] { return deflateTiff(16); }},
    };
    return all;
}

const Form& form(const char* name)
{
    for (const Form& f : forms())
        if (std::string(f.name) == name)
            return f;
    std::abort();
}

struct Cut {
    const char* name;
    std::function<QByteArray(const QByteArray&)> apply;
};

const Cut generalCuts[] = {
    {"aThird", [](const QByteArray& file) { return file.left(file.size() / 3); }},
    {"twoThirds", [](const QByteArray& file) { return file.left(file.size() * 2 / 3); }},
    {"24BytesShort", [](const QByteArray& file) { return file.left(file.size() - 24); }},
};

QByteArray atLastScan(const QByteArray& jpeg)
{
    return jpeg.left(markers(jpeg, [](uchar m) { return m == 0xDA; }).last());
}

QByteArray atMiddleRestart(const QByteArray& jpeg)
{
    const QList<qsizetype> restarts = markers(jpeg, isRestart);
    return jpeg.left(restarts.isEmpty() ? jpeg.size() : restarts[restarts.size() / 2]);
}

// The cuts below leave the file's frame whole, as a tool that closes what it
// received does: only the image data inside ends early, or lacks a part.

QByteArray closedByAnEndMarker(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.size() * 2 / 3) + "\xFF\xD9";
}

QByteArray closedAtLastScan(const QByteArray& jpeg)
{
    return atLastScan(jpeg) + "\xFF\xD9";
}

// One restart interval's data left out: the next marker is not the one due.
QByteArray withoutAnInterval(const QByteArray& jpeg)
{
    const QList<qsizetype> restarts = markers(jpeg, isRestart);
    const qsizetype middle = restarts.size() / 2;
    return jpeg.left(restarts[middle]) + jpeg.mid(restarts[middle + 1]);
}

// Every chunk kept, the image data joined into one chunk of two thirds of
// it, its CRC right.
QByteArray pngWithImageDataCut(const QByteArray& png)
{
    QByteArray before, data, after;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        else
            (data.isEmpty() ? before : after) += png.mid(at, length + 12);
        at += length + 12;
    }
    return png.left(8) + before + PngWriter::chunk("IDAT", data.left(data.size() * 2 / 3)) + after;
}

// A simple WebP (RIFF, then its one image chunk) cut, both sizes saying so.
QByteArray webpWithImageChunkCut(const QByteArray& webp)
{
    const qsizetype kept = webp.size() * 2 / 3;
    return "RIFF" + le32(quint32(kept - 8)) + webp.mid(8, 8) + le32(quint32(kept - 20)) + webp.mid(20, kept - 20);
}

// The file's length kept, its tail from `fraction` set to `fill`: an
// interrupted write to a card (zeros, or a flash card's erased FF), or a
// download whose file was allocated ahead.
std::function<QByteArray(const QByteArray&)> filledFrom(double fraction, char fill = '\0')
{
    return [fraction, fill](const QByteArray& file) {
        const qsizetype kept = qsizetype(file.size() * fraction);
        return file.left(kept) + QByteArray(file.size() - kept, fill);
    };
}

const Cut zeroTails[] = {{"zerosFrom70Percent", filledFrom(0.7)}, {"zerosFrom90Percent", filledFrom(0.9)}};
const Cut erasedTail{"ffFrom70Percent", filledFrom(0.7, '\xFF')};

// A progressive file whose last scan is missing decodes blurred, not grey,
// and one with a scan per component in the wrong colours; one cut at a
// restart marker ends where a block row does.
const Cut lastScanCut{"atItsLastScan", atLastScan};
const Cut restartCut{"atARestartMarker", atMiddleRestart};
const Cut jpegClosed{"cutThenClosedByAnEndMarker", closedByAnEndMarker};
const Cut lastScanClosed{"closedByAnEndMarkerBeforeItsLastScan", closedAtLastScan};
const Cut intervalLost{"aRestartIntervalLeftOut", withoutAnInterval};
const Cut pngClosed{"imageDataCutInsideWholeChunks", pngWithImageDataCut};
const Cut webpClosed{"imageChunkCutWithItsSizesToMatch", webpWithImageChunkCut};

struct CutCase {
    const Form* form;
    const Cut* cut;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.form->name << ", " << c.cut->name;
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> all;
    for (const Form& f : forms())
        for (const Cut& cut : generalCuts)
            all.push_back({&f, &cut});
    for (const char* name : {"progressiveJpeg", "scanPerComponentJpeg", "progressiveScanPerComponentJpeg"}) {
        all.push_back({&form(name), &lastScanCut});
        all.push_back({&form(name), &lastScanClosed});
    }
    // A script that never completes its coefficients is whole only up to
    // its end marker: cut at its last scan, it lacks one.
    for (const char* name : {"progressiveJpegWithoutLastBits", "progressiveJpegWithoutHighFrequencies"})
        all.push_back({&form(name), &lastScanCut});
    for (const Form& f : forms())
        if (std::string(f.extension) == "jpg")
            for (const Cut& cut : zeroTails)
                all.push_back({&f, &cut});
    all.push_back({&form("restartJpeg"), &restartCut});
    all.push_back({&form("restartJpeg"), &intervalLost});
    for (const char* name : {"baselineJpeg", "progressiveJpeg", "cmykJpegWithoutProfile"})
        all.push_back({&form(name), &jpegClosed});
    for (const char* name : {"png", "interlacedPng", "keyed16BitPng"})
        all.push_back({&form(name), &pngClosed});
    for (const char* name : {"lossyWebp", "losslessWebp"})
        all.push_back({&form(name), &webpClosed});
    for (const char* name : {"lossyWebp", "lossyWebpWithAlpha", "heic", "heicWithAlpha"})
        all.push_back({&form(name), &zeroTails[1]});
    all.push_back({&form("heic"), &erasedTail});
    for (const char* name : {"deflateTiff", "deflateTiffStrips"})
        for (const Cut& cut : zeroTails)
            all.push_back({&form(name), &cut});
    return all;
}

void PrintTo(const Form& f, std::ostream* os)
{
    *os << f.name;
}

class CutShortPhoto : public testing::TestWithParam<CutCase> {};

} // namespace

// Image data that ends before the picture does reads as nothing, at import
// and at any size asked later: never as a picture filled out with grey or
// missing its finer scans.
TEST_P(CutShortPhoto, IsUnreadableAtImportAndAtEverySize)
{
    const QByteArray whole = GetParam().form->file();
    ASSERT_FALSE(decoded(whole).isNull()) << "the whole file reads";
    const QByteArray cut = GetParam().cut->apply(whole);
    ASSERT_NE(cut, whole);

    ScopedLibrary library;
    const QString name = QStringLiteral("cut.") + QLatin1String(GetParam().form->extension);
    const QString path = library.write(name, cut);
    ImagePipeline pipeline;
    ImagingFixtures::expectUnreadable([&] { pipeline.inspectNow(ImportedFile{path}); });
    EXPECT_TRUE(ImageDecoder::read(path, 100000).isNull()) << "whole size";
    EXPECT_TRUE(ImageDecoder::read(path, 40).isNull()) << "thumbnail size";
    EXPECT_TRUE(ImageDecoder::readRegion(path, QRectF(0, 0.5, 1, 0.5), QSize(160, 60)).isNull()) << "lower half";
}

INSTANTIATE_TEST_SUITE_P(FormsAndCuts, CutShortPhoto, testing::ValuesIn(cutCases()),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return std::string(info.param.form->name) + "_" + info.param.cut->name;
                         });

namespace {

// Bytes between a picture's segments, as some cameras write them.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

struct WholeCase {
    const char* name;
    const char* form;
    std::function<QByteArray(const QByteArray&)> changed;
};

const WholeCase wholeCases[] = {
    {"baselineJpegWithTrailingBytes", "baselineJpeg", [](const QByteArray& f) { return f + zeros(4000); }},
    {"baselineJpegWithASecondPictureAfterIt", "baselineJpeg",
     [](const QByteArray& f) { return f + ImagingFixtures::encode(ImagingFixtures::markedImage(160, 120), "jpeg"); }},
    {"progressiveJpegWithBytesBeforeItsMarkers", "progressiveJpeg",
     [](const QByteArray& f) {
         const qsizetype lastScan = markers(f, [](uchar m) { return m == 0xDA; }).last();
         QByteArray out = f;
         out.insert(f.size() - 2, zeros(7)); // before the end marker
         return out.insert(lastScan, zeros(5));
     }},
    {"restartJpegWithBytesBeforeARestartMarker", "restartJpeg",
     [](const QByteArray& f) {
         const QList<qsizetype> restarts = markers(f, isRestart);
         return QByteArray(f).insert(restarts[restarts.size() / 2], zeros(6));
     }},
    {"baselineJpegWithoutItsEndMarker", "baselineJpeg", [](const QByteArray& f) { return f.chopped(2); }},
    {"progressiveJpegWithoutItsEndMarker", "progressiveJpeg", [](const QByteArray& f) { return f.chopped(2); }},
    {"restartJpegWithoutItsEndMarker", "restartJpeg", [](const QByteArray& f) { return f.chopped(2); }},
    {"scanPerComponentJpegWithoutItsEndMarker", "scanPerComponentJpeg", [](const QByteArray& f) { return f.chopped(2); }},
    {"pngWithoutItsEndChunk", "png", [](const QByteArray& f) { return f.chopped(12); }},
    {"keyed16BitPngWithoutItsEndChunk", "keyed16BitPng", [](const QByteArray& f) { return f.chopped(12); }},
    {"progressiveJpegWithTrailingBytes", "progressiveJpeg", [](const QByteArray& f) { return f + zeros(300); }},
    {"arithmeticJpegWithTrailingBytes", "arithmeticJpeg", [](const QByteArray& f) { return f + zeros(300); }},
    {"cmykJpegWithTrailingBytes", "cmykJpegWithoutProfile", [](const QByteArray& f) { return f + zeros(300); }},
};

void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WholePhoto : public testing::TestWithParam<WholeCase> {};

} // namespace

// A warning that loses no pixels, or bytes after the picture, changes
// nothing: the file reads as the untouched one does, at every size.
TEST_P(WholePhoto, ReadsAsTheUntouchedFile)
{
    const QByteArray untouched = form(GetParam().form).file();
    const QByteArray changed = GetParam().changed(untouched);
    ASSERT_NE(changed, untouched);
    const QImage expected = decoded(untouched);
    ASSERT_FALSE(expected.isNull());
    const QImage image = decoded(changed);
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image == expected) << "pixels differ";

    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("whole"), changed);
    const QString reference = library.write(QStringLiteral("untouched"), untouched);
    const QImage thumbnail = ImageDecoder::read(path, 40);
    EXPECT_FALSE(thumbnail.isNull()) << "thumbnail size";
    EXPECT_TRUE(thumbnail == ImageDecoder::read(reference, 40)) << "thumbnail pixels differ";
    ImagePipeline pipeline;
    const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Forms, WholePhoto, testing::ValuesIn(wholeCases),
                         [](const testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

namespace {

struct ScriptCase {
    const char* form;
    const std::vector<jpeg_scan_info>* script;
    double meanDifference; // at most, 0...255 a channel, from the file with the full script
};

const ScriptCase scriptCases[] = {
    {"progressiveJpegWithoutLastBits", &withoutLastBits, 3.0},
    {"progressiveJpegWithoutHighFrequencies", &withoutHighFrequencies, 1.5},
};

// Smooth detail, as a photograph's: the finest bits of the noise above
// carry most of what it is.
QImage smoothPicture()
{
    return picture().scaled(80, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(picture().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.form;
}

class IncompleteProgressiveScript : public testing::TestWithParam<ScriptCase> {};

} // namespace

// A progressive file that reaches its end marker is whole whatever its
// script leaves out: it reads at every size, close to the full script's picture.
TEST_P(IncompleteProgressiveScript, ReadsAsAWholePicture)
{
    const QImage full = decoded(libjpegFile(smoothPicture(), {true}));
    const QByteArray file = libjpegFile(smoothPicture(), {false, 0, false, false, *GetParam().script});
    const QImage image = decoded(file);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), full.size());
    EXPECT_LE(ColourFixtures::meanDifference(image, full), GetParam().meanDifference);

    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("partial.jpg"), file);
    EXPECT_FALSE(ImageDecoder::read(path, 40).isNull()) << "thumbnail size";
    EXPECT_FALSE(ImageDecoder::readRegion(path, QRectF(0, 0.5, 1, 0.5), QSize(160, 60)).isNull()) << "lower half";
    ImagePipeline pipeline;
    const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(full.size()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, IncompleteProgressiveScript, testing::ValuesIn(scriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.form); });

namespace {

class CutNearTheEnd : public testing::TestWithParam<Form> {};

} // namespace

// Where the image data ends and the end marker begins is where a reader can
// take a cut file for whole: each of the last bytes cut off either makes the
// file unreadable or changes not one pixel.
TEST_P(CutNearTheEnd, IsRefusedOrChangesNoPixel)
{
    const QByteArray whole = GetParam().file();
    const QImage expected = decoded(whole);
    ASSERT_FALSE(expected.isNull());
    for (qsizetype cut = 1; cut <= 24; ++cut) {
        const QImage image = decoded(whole.chopped(cut));
        EXPECT_TRUE(image.isNull() || image == expected) << cut << " bytes cut off";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CutNearTheEnd, testing::ValuesIn(forms()),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });
