#include "fixtures/HeifFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/PhotoHeader.h"

#include <gtest/gtest.h>

namespace {

using Format = PhotoHeader::Format;

// A GIF's signature and logical screen: all that tells a GIF apart.
QByteArray gifHead()
{
    return QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13) + QByteArray(32, '\0');
}

} // namespace

// A file's format is told apart from its first bytes alone: the header
// record answers from the whole mapping, the import and the pipeline from
// one small read of the head, and both must agree for every format,
// whatever follows the head. Heads cut shorter than a format's mark are
// no format.
TEST(PhotoFormat, TheHeadAloneTellsWhatTheWholeFileDoes)
{
    const QImage image = ColourFixtures::picture(40, 30);
    const struct {
        const char* name;
        QByteArray file;
        Format format;
    } cases[] = {
        {"JPEG", ColourFixtures::jpeg(image), Format::jpeg},
        {"PNG", ColourFixtures::png(image), Format::png},
        {"WebP", ColourFixtures::webpWithProfile(image, {}), Format::webp},
        {"TIFF", ColourFixtures::tiffWithProfile(image, {}), Format::tiff},
        {"BigTIFF mark", QByteArray("II+\0\x08\0\0\0", 8) + QByteArray(200, '\0'), Format::tiff},
        {"HEIF", HeifFixtures::single({image}), Format::heif},
        {"BMP", ImagingFixtures::encode(image, "bmp"), Format::bmp},
        {"GIF", gifHead(), Format::gif},
        {"text", QByteArray(300, 'z'), Format::other},
        {"WebP cut inside its mark", QByteArray("RIFF\x10\0\0\0WEB", 11), Format::other},
        {"one byte of a JPEG", QByteArray("\xFF", 1), Format::other},
        {"empty", QByteArray(), Format::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.isEmpty() && c.format == Format::heif)
            continue; // no HEVC encoder on this machine
        EXPECT_EQ(PhotoHeader::formatOf(c.file), c.format);
        EXPECT_EQ(PhotoHeader::formatOf(c.file.first(std::min(c.file.size(), PhotoHeader::formatBytes))), c.format);
        const ColourFixtures::TempFile temp(c.file);
        const auto file = RegularFile::open(temp.path);
        ASSERT_TRUE(file);
        EXPECT_EQ(PhotoHeader::formatOf(*file), c.format);
        EXPECT_EQ(PhotoHeader::read(*file).format(), c.format);
    }
}
