#include "fixtures/HeifFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/heif/HeifFile.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/HeapInUse.h"
#include "support/ProcessReads.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace HeifFixtures;

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;

} // namespace

// A colr box holding a large profile: libheif reads a box's contents a few
// bytes at a time, so a file it reads through calls made millions of them
// per open. Read from memory, a whole import and export of the photo makes
// a handful, and the profile still converts the colours.
TEST(HeifColourBoxes, LargeProfilesCostNoReadCallsOfTheirOwn)
{
    if (!ProcessReads::calls())
        GTEST_SKIP() << "the kernel counts no read calls here";
    const QImage source = ColourFixtures::picture(480, 320);
    const struct Case {
        const char* name;
        qint64 profileBytes;
        bool readable;
    } cases[] = {
        {"4-MiB-profile.heic", 4 * mebibyte, true},
        // The largest that fits the meta box's bound; a larger one stays refused.
        {"largest-profile.heic", 16 * mebibyte - 64 * 1024, true},
        {"16-MiB-profile.heic", 16 * mebibyte, false},
    };
    const QByteArray small = single({source, 1, 8, false, ColourFixtures::displayP3()});
    if (small.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    ScopedLibrary library;
    ImagePipeline pipeline;
    library.write(QStringLiteral("small.heic"), small);
    const QImage expected = pipeline.thumbnailNow(QStringLiteral("small.heic"), 480);
    ExportOptions options;
    options.longEdge = 720;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray icc = ColourFixtures::padded(ColourFixtures::displayP3(), c.profileBytes);
        const QString path = library.write(QString::fromLatin1(c.name), single({source, 1, 8, false, icc}));
        const qint64 readsBefore = *ProcessReads::calls();
        if (!c.readable) {
            ImagingFixtures::expectUnreadable([&] { pipeline.inspectNow(ImportedFile{path}); });
            continue;
        }
        const PhotoItem item = pipeline.inspectNow(ImportedFile{path});
        QFile::remove(pipeline.exportPhotoNow(item, options));
        EXPECT_LT(*ProcessReads::calls() - readsBefore, 1000);
        EXPECT_LE(ColourFixtures::maxDifference(pipeline.thumbnailNow(QString::fromLatin1(c.name), 480), expected), 1);
    }
}

// Reserved and unknown nclx codes: libheif hands out the codes together
// with an error; each decode must give them back all the same.
TEST(HeifColourBoxes, UnknownNclxCodesKeepNoMemory)
{
    const struct Case {
        const char* name;
        NclxCodes codes;
    } cases[] = {
        {"primaries 0", {0, 13, 6}},   {"primaries 3", {3, 13, 6}},   {"primaries 13", {13, 13, 6}},
        {"primaries 23", {23, 13, 6}}, {"primaries 255", {255, 13, 6}}, {"transfer 0", {1, 0, 6}},
        {"transfer 19", {1, 19, 6}},   {"transfer 255", {1, 255, 6}}, {"matrix 3", {1, 13, 3}},
        {"matrix 15", {1, 13, 15}},    {"matrix 255", {1, 13, 255}},
    };
    ScopedLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = single({ColourFixtures::picture(64, 64), 1, 8, false, {}, true});
        if (bytes.isEmpty())
            GTEST_SKIP() << "no HEVC encoder";
        ASSERT_TRUE(bytes.contains("colrnclx"));
        const auto file = RegularFile::open(library.write(QStringLiteral("codes.heic"), withNclxCodes(bytes, c.codes)));
        ASSERT_TRUE(file);
        const auto profileOnce = [&] {
            const auto heif = HeifFile::open(file->map());
            ASSERT_TRUE(heif);
            heif->colourProfile();
        };
        profileOnce(); // first use: libheif's own set-up stays
        constexpr int decodes = 200;
        const auto before = HeapInUse::bytes();
        if (!before)
            GTEST_SKIP() << "this allocator does not count the heap in use";
        for (int i = 0; i < decodes; ++i)
            profileOnce();
        const qint64 kept = *HeapInUse::bytes() - *before;
        EXPECT_LT(kept, decodes * 8) << kept / decodes << " bytes a decode";
    }
}

// A monochrome image's nclx codes state a curve and nothing else: its grey
// converts as through a grey profile of that curve.
TEST(HeifColourBoxes, GreyImagesTakeTheCurveOfTheirNclxCodes)
{
    const QImage grey = ColourFixtures::picture(96, 96).convertToFormat(QImage::Format_Grayscale8);
    const struct Case {
        const char* name;
        int transfer;
        double gamma;
    } cases[] = {{"linear", 8, 1.0}, {"gamma 2.8", 5, 2.8}};
    const QByteArray untagged = single({grey});
    const QByteArray withCodes = single({grey, 1, 8, false, {}, true});
    if (untagged.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    ASSERT_TRUE(withCodes.contains("colrnclx"));
    const QImage plain = ColourFixtures::decoded(untagged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ColourFixtures::decoded(withNclxCodes(withCodes, {1, c.transfer, 6}));
        const QImage expected = ColourFixtures::greyReference(plain, ColourFixtures::grey(c.gamma));
        ASSERT_EQ(image.size(), grey.size());
        EXPECT_LE(ColourFixtures::maxDifference(image, expected), 1);
    }
}

// A colour image whose decoder configuration states grey (4:0:0) in its
// own chroma field: the decoder goes by the coding and makes colour, which
// must convert as colour (here through linear nclx codes), never as grey.
TEST(HeifColourBoxes, AColourCodingWhoseRecordStatesGreyConvertsAsColour)
{
    const QByteArray honest =
        withNclxCodes(single({ColourFixtures::picture(96, 96), 1, 8, false, {}, true}), {1, 8, 6});
    if (honest.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    QByteArray statesGrey = honest;
    const qsizetype hvcC = statesGrey.indexOf("hvcC");
    ASSERT_GE(hvcC, 0);
    statesGrey[hvcC + 4 + 16] = char(0xFC); // the record's chroma format: 4:0:0
    const QImage expected = ColourFixtures::decoded(honest);
    const QImage image = ColourFixtures::decoded(statesGrey);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_LE(ColourFixtures::maxDifference(image, expected), 1);
}
