#include "fixtures/JpegWriter.h"
#include "fixtures/LibjpegReference.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

using Kind = DecodeWork::Kind;
using Script = std::vector<jpeg_scan_info>;

namespace {

// How libjpeg writes a picture: grey or YCbCr with luma sampled `luma` x
// `luma` (chroma 1 x 1), and its scans: `script`, or libjpeg's own
// progression when `progression` (the script it chose is copied back).
struct Coding {
    bool grey = false;
    int luma = 2;
    Script script = {};
    bool progression = false;
};

void setScans(jpeg_compress_struct& info, Coding& coding)
{
    if (coding.progression) {
        jpeg_simple_progression(&info);
        coding.script.assign(info.scan_info, info.scan_info + info.num_scans);
    } else if (!coding.script.empty()) {
        info.scan_info = coding.script.data();
        info.num_scans = int(coding.script.size());
    }
}

QByteArray written(const QImage& image, Coding& coding)
{
    return JpegWriter::libjpegWritten(image.convertToFormat(QImage::Format_RGB32), [&](jpeg_compress_struct& info) {
        info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        if (coding.grey)
            jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        else
            info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = coding.luma;
        setScans(info, coding);
    });
}

// The blocks `coding`'s scans pass over in a picture of `size`: every block
// of each component a scan holds.
qint64 scriptBlocks(const Coding& coding, QSize size)
{
    const auto blocks = [&](int component) {
        const int factor = coding.grey || component > 0 ? 1 : coding.luma;
        const int most = coding.grey ? 1 : coding.luma;
        const auto side = [&](int pixels) { return (qint64(pixels) * factor + most * 8 - 1) / (most * 8); };
        return side(size.width()) * side(size.height());
    };
    qint64 total = 0;
    for (const jpeg_scan_info& scan : coding.script)
        for (int i = 0; i < scan.comps_in_scan; ++i)
            total += blocks(scan.component_index[i]);
    return total;
}

QImage flat(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(120, 130, 140));
    return image;
}

// Scans are {components, {indices}, Ss, Se, Ah, Al}.
const Script refinedOnce{{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
const Script sentOnce{{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
// The jpgcrush scripts an optimising encoder writes.
const Script crushedColour{
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 2}, {1, {1}, 1, 8, 0, 0}, {1, {2}, 1, 8, 0, 0}, {1, {0}, 9, 63, 0, 2},
    {1, {0}, 1, 63, 2, 1},      {1, {0}, 1, 63, 1, 0}, {1, {1}, 9, 63, 0, 0}, {1, {2}, 9, 63, 0, 0},
};
const Script crushedGrey{
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 2}, {1, {0}, 9, 63, 0, 2}, {1, {0}, 1, 63, 2, 1}, {1, {0}, 1, 63, 1, 0}};
const Script componentAfterComponent{{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};

// Every bit of every coefficient sent in its own pass, 11 passes over each
// of three bands: a script libjpeg's writer takes, passing over the
// picture 33 times.
Script everyBitAlone()
{
    Script script;
    for (const auto& [first, last] : {std::pair(0, 0), std::pair(1, 31), std::pair(32, 63)})
        for (int bit = 10; bit >= 0; --bit)
            script.push_back({1, {0}, first, last, bit == 10 ? 0 : bit + 1, bit});
    return script;
}

// The decode's work, the picture decoded whole, `file` written as a photo.
struct Decoded {
    QImage image;
    DecodeWork::Tally work;
};

Decoded decode(const ScopedLibrary& library, const QByteArray& file)
{
    const QString path = library.write(QStringLiteral("scans.jpg"), file);
    const QImage image = ImageDecoder::read(path, 100000);
    return {image, DecodeWork::lastOnThisThread()};
}

struct WholeScans {
    const char* name;
    std::function<QByteArray(Coding&)> file; // fills in the script it wrote
    QSize size;
};

const QImage& photo()
{
    static const QImage image = ImagingFixtures::noisyImage(320, 240);
    return image;
}

// Real progressive files: libjpeg's own progression as cjpeg and jpegtran
// write it, an optimising encoder's scripts, and the twin of the repeated
// file below, each scan once.
const WholeScans wholeScans[] = {
    {"cjpegProgressive", [](Coding& c) { c.progression = true; return written(photo(), c); }, {320, 240}},
    {"jpegtranProgressive",
     [](Coding& c) {
         c.progression = true;
         return JpegWriter::transcoded(ImagingFixtures::encode(photo(), "jpeg", 90),
                                       [&](jpeg_compress_struct& info) { setScans(info, c); });
     },
     {320, 240}},
    {"crushedColourScript", [](Coding& c) { c.script = crushedColour; return written(photo(), c); }, {320, 240}},
    {"crushedGreyScript",
     [](Coding& c) {
         c.grey = true;
         c.script = crushedGrey;
         return written(photo(), c);
     },
     {320, 240}},
    {"componentAfterComponent",
     [](Coding& c) {
         c.luma = 1;
         c.script = componentAfterComponent;
         return written(photo(), c);
     },
     {320, 240}},
    {"twinOfTheRepeatedScanFile",
     [](Coding& c) {
         c.grey = true;
         c.script = refinedOnce;
         return written(flat(4096), c);
     },
     {4096, 4096}},
};

class WholeProgressiveJpeg : public testing::TestWithParam<WholeScans> {};

} // namespace

// A real file of many scans reads as libjpeg decodes it, each of its scans
// counted once.
TEST_P(WholeProgressiveJpeg, ReadsAsLibjpegWithEachScanCountedOnce)
{
    ScopedLibrary library;
    Coding coding;
    const QByteArray file = GetParam().file(coding);
    ASSERT_FALSE(coding.script.empty());
    const Decoded decoded = decode(library, file);
    ASSERT_FALSE(decoded.image.isNull());
    EXPECT_TRUE(decoded.image.convertToFormat(QImage::Format_RGB32) == LibjpegReference::decoded(file)) << "pixels differ";
    EXPECT_FALSE(decoded.work.exceeded);
    EXPECT_EQ(decoded.work[Kind::scanBlocks], scriptBlocks(coding, GetParam().size));
}

INSTANTIATE_TEST_SUITE_P(Writers, WholeProgressiveJpeg, testing::ValuesIn(wholeScans), caseName);

namespace {

QByteArray repeated(const Script& script, int scans)
{
    Coding coding{.grey = true, .script = script};
    return JpegWriter::withLastScanRepeated(written(flat(4096), coding), scans);
}

// The same in CMYK without a profile, which only the whole-file check
// reads before Qt's reader would.
QByteArray cmykRepeated(int side, int scans)
{
    QImage samples = flat(side);
    samples.fill(QColor(30, 60, 90, 20)); // bytes C, M, Y, K as the writer takes them
    Script script{{4, {0, 1, 2, 3}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
    const QByteArray jpeg = JpegWriter::libjpegWritten(samples, [&](jpeg_compress_struct& info) {
        info.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&info);
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    });
    return JpegWriter::withLastScanRepeated(jpeg, scans);
}

struct HostileScans {
    const char* name;
    std::function<QByteArray()> file;
    int side;
};

// Small files whose scans pass over a 16-MP picture hundreds of times: its
// refinement repeated (grey, and CMYK), its only pass repeated, and a
// script that sends every bit alone, each pass over the whole picture valid
// but 33 of them.
const HostileScans hostileScans[] = {
    {"acRefinementRepeated", [] { return repeated(refinedOnce, 499); }, 4096},
    {"acFirstPassRepeated", [] { return repeated(sentOnce, 499); }, 4096},
    {"cmykRefinementRepeated", [] { return cmykRepeated(2048, 499); }, 2048},
    {"everyBitInAPassOfItsOwn",
     [] {
         Coding coding{.grey = true, .script = everyBitAlone()};
         return written(flat(4096), coding);
     },
     4096},
};

class HostileProgressiveJpeg : public testing::TestWithParam<HostileScans> {};

} // namespace

// Refused before the scans are decoded: not one pass over the picture
// counted, at import or at any size.
TEST_P(HostileProgressiveJpeg, IsUnreadableBeforeAPassOverThePicture)
{
    ScopedLibrary library;
    const QByteArray file = GetParam().file();
    ASSERT_LT(file.size(), 1 << 20);
    const qint64 pass = qint64(GetParam().side / 8) * (GetParam().side / 8); // the blocks of one component
    const Decoded decoded = decode(library, file);
    EXPECT_TRUE(decoded.image.isNull());
    EXPECT_LT(decoded.work[Kind::scanBlocks], pass);
    const QString path = library.filePath(QStringLiteral("scans.jpg"));
    EXPECT_TRUE(ImageDecoder::read(path, 240).isNull());
    EXPECT_LT(DecodeWork::lastOnThisThread()[Kind::scanBlocks], pass);
    ImagingFixtures::expectUnreadable([&] { ImagePipeline().inspectNow(ImportedFile{path}); });
}

INSTANTIATE_TEST_SUITE_P(Files, HostileProgressiveJpeg, testing::ValuesIn(hostileScans), caseName);

// A sequential file in a scan per component that repeats its last one is
// decoded scan by scan, each charged as it starts, and refused once the
// scans pass over more blocks than the picture's work allows.
TEST(SequentialJpegScans, RepeatedUntilPastTheWorkAreRefusedThere)
{
    ScopedLibrary library;
    Coding coding{.luma = 1, .script = componentAfterComponent};
    const QByteArray file = JpegWriter::withLastScanRepeated(written(flat(2048), coding), 200);
    const Decoded decoded = decode(library, file);
    EXPECT_TRUE(decoded.image.isNull());
    EXPECT_TRUE(decoded.work.exceeded);
    const qint64 bound = DecodeWork::Bounds::forPicture(2048 * 2048)[Kind::scanBlocks];
    const qint64 scan = 2048 / 8 * 2048 / 8;
    EXPECT_GT(decoded.work[Kind::scanBlocks], bound);
    EXPECT_LE(decoded.work[Kind::scanBlocks], bound + scan);
}

// A progressive file cut between two scans, where the next one's tables
// were to start, misses its finer scans: whatever the tables left behind
// say, a file whose data ends there is unreadable, never a blurred picture.
TEST(ProgressiveJpegCutBetweenScans, BeforeTheNextScansTablesIsUnreadable)
{
    ScopedLibrary library;
    Coding coding{.progression = true};
    const QByteArray whole = written(photo(), coding);
    ASSERT_FALSE(decode(library, whole).image.isNull());
    const QList<JpegWriter::Marker> markers = JpegWriter::markers(whole);
    int cuts = 0;
    for (qsizetype i = 1; i < markers.size(); ++i) {
        if (markers[i - 1].code != 0xDA || markers[i].code != 0xC4)
            continue; // only after a scan's data, where a table segment starts
        SCOPED_TRACE(i);
        ++cuts;
        const QString path = library.write(QStringLiteral("cut.jpg"), whole.left(markers[i].at));
        EXPECT_TRUE(ImageDecoder::read(path, 100000).isNull()) << "whole size";
        EXPECT_TRUE(ImageDecoder::read(path, 40).isNull()) << "thumbnail size";
        ImagingFixtures::expectUnreadable([&] { ImagePipeline().inspectNow(ImportedFile{path}); });
    }
    // Every later scan but the DC refinement, whose bits need no table, starts with its own.
    EXPECT_EQ(cuts, int(coding.script.size()) - 2);
}
