#include "fixtures/ByteOrder.h"
#include "fixtures/PngWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/PngFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/PhotoHeader.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/png/PngChunks.h"
#include "imaging/decode/png/PngReader.h"
#include "imaging/metadata/CameraCaptions.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

using Kind = DecodeWork::Kind;

namespace {

// The process's peak resident memory so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

QByteArray header(int width, int height)
{
    return ByteOrder::be32(quint32(width)) + ByteOrder::be32(quint32(height)) + QByteArray("\x08\x02\0\0\0", 5);
}

// A 64 x 64 RGB file of 57 bytes whose one chunk after the header claims
// 2 GB (and holds four): the claim libpng meets before any image data.
QByteArray claiming2GB(const char* type)
{
    return PngWriter::signature() + PngWriter::chunk("IHDR", header(64, 64)) + ByteOrder::be32(0x7FFFFFFF) + type
           + QByteArray(4, '\0') + PngWriter::chunk("IEND", {});
}

// A compressed text chunk's payload: `keyword`, then `text` deflated (zTXt),
// or the same in an iTXt.
QByteArray compressedText(const char* keyword, const QByteArray& text, bool international)
{
    const QByteArray stream = qCompress(text, 9).mid(4); // zlib's stream after Qt's length
    return QByteArray(keyword) + (international ? QByteArray("\0\1\0\0\0", 5) : QByteArray("\0\0", 2)) + stream;
}

struct Read {
    bool sized = false;
    bool decoded = false;
    DecodeWork::Tally headerWork; // what reading the header spent
    DecodeWork::Tally decodeWork; // and the decode, or the header again when refused before it
};

Read readWithWork(const QByteArray& bytes)
{
    const ColourFixtures::TempFile temp(bytes, QStringLiteral("claim.png"));
    Read read;
    read.sized = ImageDecoder::uprightSize(temp.path).has_value();
    read.headerWork = DecodeWork::lastOnThisThread();
    read.decoded = !ImageDecoder::read(temp.path, 1400).isNull();
    read.decodeWork = DecodeWork::lastOnThisThread();
    return read;
}

} // namespace

// A chunk claiming 2 GB makes libpng ask for the chunk whole (pCAL, sCAL,
// sPLT) unless it is passed over; every allocation it asks for is charged
// to the read's work, and none comes near the claim. Refused: no image
// data follows. Work is counted, never timed.
TEST(PngWorkBounds, ChunksClaiming2GBAreRefusedWithoutTheirMemory)
{
    const qint64 before = peakMemory();
    for (const char* type : {"pCAL", "sCAL", "sPLT", "eXIf", "iCCP", "zTXt", "iTXt", "tEXt", "hIST", "tRNS", "prVt"}) {
        SCOPED_TRACE(type);
        const Read read = readWithWork(claiming2GB(type));
        EXPECT_FALSE(read.sized);
        EXPECT_FALSE(read.decoded);
        // libpng's own structures were asked for, and little more.
        EXPECT_GT(read.headerWork[Kind::allocatedBytes], 0);
        EXPECT_LT(read.headerWork[Kind::allocatedBytes], qint64(1) << 20);
        EXPECT_LT(read.decodeWork[Kind::allocatedBytes], qint64(1) << 20);
        EXPECT_EQ(read.headerWork[Kind::inflatedBytes], 0);
    }
    EXPECT_LT(peakMemory() - before, qint64(256) << 20);

}

// Every allocation libpng asks for in a decode counts against its bound:
// a bound one byte below what a decode asks for refuses it, cleanly.
TEST(PngWorkBounds, LibpngsAllocationsAreRefusedPastTheBound)
{
    const QByteArray png = PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, 64);
    const auto canvas = [](QImage::Format format) { return QImage(64, 64, format); };
    const auto decodeWithin = [&](qint64 allocatable) {
        DecodeWork::Bounds bounds = DecodeWork::Bounds::forPicture(64 * 64);
        bounds.limit[size_t(Kind::allocatedBytes)] = allocatable;
        DecodeWork work(bounds);
        const DecodeWork::Scope scope(&work);
        QImage out;
        const auto outcome = PngReader::readRegion(png, QRectF(0, 0, 1, 1), {}, canvas, out);
        return std::pair(outcome != PngReader::Outcome::unreadable, work.tally());
    };
    const auto [decoded, spent] = decodeWithin(DecodeWork::Bounds::forPicture(64 * 64)[Kind::allocatedBytes]);
    ASSERT_TRUE(decoded);
    // zlib's inflate state and window, the row buffers: tens of kilobytes.
    EXPECT_GT(spent[Kind::allocatedBytes], 32 * 1024);
    EXPECT_TRUE(decodeWithin(spent[Kind::allocatedBytes]).first);
    const auto [refused, refusedSpent] = decodeWithin(spent[Kind::allocatedBytes] - 1);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refusedSpent.exceeded);
}

// A raw EXIF profile in a compressed text chunk is inflated by the header's
// walk within the chunk bound, charged as inflated work: a chunk of a few
// kilobytes that inflates to 16 MB gives no EXIF after 8 MB of work.
TEST(PngWorkBounds, RawProfilesInflateWithinTheChunkBound)
{
    const QByteArray png = PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, 64);
    const QByteArray bomb = QByteArray("\nexif\n8388608\n") + QByteArray(qsizetype(16) << 20, '0');
    for (const bool international : {false, true}) {
        SCOPED_TRACE(international ? "iTXt" : "zTXt");
        const QByteArray file = PngWriter::withChunk(png, international ? "iTXt" : "zTXt",
                                                     compressedText("Raw profile type exif", bomb, international));
        ASSERT_LT(file.size(), 64 * 1024);
        const ColourFixtures::TempFile temp(file, QStringLiteral("bomb.png"));
        const auto regular = RegularFile::open(temp.path);
        ASSERT_TRUE(regular);
        DecodeWork work(64 * 64);
        {
            const DecodeWork::Scope scope(&work);
            const PhotoHeader photo = PhotoHeader::read(*regular);
            EXPECT_TRUE(photo.exif().isEmpty());
            EXPECT_EQ(photo.storedSize(), QSize(64, 64));
        }
        EXPECT_LE(work.spent(Kind::inflatedBytes), PngChunks::maxChunkBytes);
        EXPECT_GT(work.spent(Kind::inflatedBytes), PngChunks::maxChunkBytes / 2);
        EXPECT_EQ(CameraCaptions::fromFile(*regular).make, QString());
        EXPECT_FALSE(ImageDecoder::read(temp.path, 64).isNull());
    }
}

// Whole files carrying every chunk the hostile ones claim, as writers store
// them, read as the same picture without them.
TEST(PngWorkBounds, WholeChunksOfEveryKindReadAsToday)
{
    const QByteArray plain = PngFixtures::file({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, 64);
    const struct {
        const char* type;
        QByteArray data;
    } chunks[] = {
        // Linear from 0 to 65535, in metres, with its two parameters.
        {"pCAL", QByteArray("depth\0", 6) + ByteOrder::be32(0) + ByteOrder::be32(65535)
                     + QByteArray("\0\x02m\0" "0\0" "1", 7)},
        {"sCAL", QByteArray("\x01" "0.5\0" "0.5", 8)},
        {"sPLT", QByteArray("suggested\0\x08", 11) + QByteArray("\x10\x20\x30\xFF\x00\x01", 6)},
        {"hIST", QByteArray(2, '\0')}, // no palette: libpng warns and passes over it
        {"tEXt", QByteArray("Comment\0written by hand", 23)},
        {"zTXt", compressedText("Comment", QByteArray(1000, 'x'), false)},
        {"iTXt", compressedText("Comment", QByteArray(1000, 'x'), true)},
        {"eXIf", ColourFixtures::exifOrientation(1)},
        {"prVt", QByteArray(100, '\x11')},
    };
    const QImage expected = ColourFixtures::decoded(plain);
    ASSERT_FALSE(expected.isNull());
    for (const auto& c : chunks) {
        SCOPED_TRACE(c.type);
        for (const bool atEnd : {false, true}) {
            const QByteArray file = atEnd ? PngWriter::withChunkAtEnd(plain, c.type, c.data)
                                          : PngWriter::withChunk(plain, c.type, c.data);
            EXPECT_EQ(ColourFixtures::decoded(file), expected);
        }
    }
}
