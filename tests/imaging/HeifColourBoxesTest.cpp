#include "imaging/ColourFixtures.h"
#include "imaging/HeifFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/HeifFile.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/ProcessReads.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace HeifFixtures;

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;

QByteArray heic(const Encoder::Image& image)
{
    Encoder encoder;
    if (!encoder.ok() || !encoder.add(image))
        return {};
    return encoder.bytes();
}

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
    const QByteArray small = heic({source, 1, 8, false, ColourFixtures::displayP3()});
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
        const QString path = library.write(QString::fromLatin1(c.name), heic({source, 1, 8, false, icc}));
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
