#include "fixtures/LibtiffWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/base/ImageSize.h"
#include "imaging/base/ParallelStrips.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/tiff/TiffBlocks.h"
#include "imaging/decode/tiff/TiffFile.h"
#include "imaging/decode/tiff/TiffSamples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using LibtiffWriter::TiffLayout;
using Compression = TiffLayout::Compression;

namespace {

// Every reader from here on runs in at most `lanes` lanes, until this ends.
struct LanesLimited {
    explicit LanesLimited(int lanes) { TiffBlocks::limitLanes(lanes); }
    ~LanesLimited() { TiffBlocks::limitLanes(0); }
};

// A TIFF written to a file and opened as the decoder opens it.
struct OpenedTiff {
    ColourFixtures::TempFile file;
    std::optional<RegularFile> regular;
    std::optional<TiffFile> tiff;

    explicit OpenedTiff(const QByteArray& bytes) : file(bytes), regular(RegularFile::open(file.path))
    {
        if (regular)
            tiff.emplace(regular->map());
    }
};

int largest(int bits)
{
    return bits == 32 ? -1 : (1 << bits) - 1;
}

// Samples that differ from pixel to pixel and from row to row, as a photo's
// do, so that every compressor and predictor has work to do.
quint32 noisy(int x, int y, int c, int bits)
{
    quint32 hash = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u ^ quint32(c) * 3266489917u;
    hash ^= hash >> 15;
    return (quint32(x) * 3 + quint32(y) * 5 + quint32(c) * 40 + (hash >> 28)) & quint32(largest(bits));
}

// A hash of the place: samples with no pattern, over all 32 bits.
quint32 spread(int x, int y, int c)
{
    quint32 hash = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u ^ quint32(c) * 3266489917u;
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    return hash ^ hash >> 15;
}

// A stored sample as TiffSamples hands it over: scaled to 16 bits.
quint16 scaled(quint32 v, int bits)
{
    switch (bits) {
    case 8:
        return quint16(v * 257);
    case 16:
        return quint16(v);
    default:
        return quint16((v * 65535 + quint32(largest(bits)) / 2) / quint32(largest(bits)));
    }
}

// Every band of a TIFF's samples, top to bottom, or nothing when a band
// does not read; with the bytes reading holds.
struct Samples {
    std::vector<quint16> colours;
    std::vector<quint16> alpha;
    qint64 workingBytes = 0;
};

std::optional<Samples> readAll(const TiffFile& tiff, QSize size, int colours)
{
    auto samples = TiffSamples::of(tiff, size, colours);
    if (!samples)
        return std::nullopt;
    Samples out;
    out.workingBytes = samples->workingBytes();
    for (int top = 0; top < size.height(); top += samples->bandRows()) {
        const auto band = samples->read(top);
        if (!band)
            return std::nullopt;
        const qsizetype pixels = qsizetype(band->rows) * size.width();
        out.colours.insert(out.colours.end(), band->colours, band->colours + pixels * colours);
        if (band->alpha)
            out.alpha.insert(out.alpha.end(), band->alpha, band->alpha + pixels);
    }
    return out;
}

// Every band of a TIFF's samples packed as 32-bit pixels, top to bottom,
// or nothing when they do not pack or a band does not read.
struct Pixels {
    std::vector<QRgb> pixels;
    qint64 workingBytes = 0;
    int bandRows = 0;
};

std::optional<Pixels> readAllPacked(const TiffFile& tiff, QSize size, int colours)
{
    auto samples = TiffSamples::of(tiff, size, colours, TiffSamples::Values::packed);
    if (!samples)
        return std::nullopt;
    Pixels out{{}, samples->workingBytes(), samples->bandRows()};
    for (int top = 0; top < size.height(); top += samples->bandRows()) {
        const QRgb* band = samples->readPacked(top);
        if (!band)
            return std::nullopt;
        out.pixels.insert(out.pixels.end(), band, band + qsizetype(std::min(samples->bandRows(), size.height() - top))
                                                             * size.width());
    }
    return out;
}

// The stored bytes of block `index` of `tiff`, every one set to `value`.
QByteArray withBlockFilled(const QByteArray& tiff, quint32 index, char value)
{
    const OpenedTiff opened(tiff);
    const qint64 offset = qint64(TIFFGetStrileOffset(opened.tiff->get(), index));
    const qint64 bytes = qint64(TIFFGetStrileByteCount(opened.tiff->get(), index));
    QByteArray damaged = tiff;
    damaged.replace(offset, bytes, QByteArray(bytes, value));
    return damaged;
}

// A 64 x 400 noisy RGB TIFF in strips of 4 rows, as the lane tests read it.
QByteArray noisyStrips()
{
    return LibtiffWriter::file({64, 400}, 3, PHOTOMETRIC_RGB, {}, {.stripRows = 4},
                               [](int x, int y, int s) { return noisy(x, y, s, 8); });
}

// A place for every strip of `tiff`, whose strips hold `rows` rows.
std::vector<TiffBlocks::Place> everyStrip(const TiffFile& tiff, int rows)
{
    std::vector<TiffBlocks::Place> places;
    for (quint32 i = 0; i < TIFFNumberOfStrips(tiff.get()); ++i)
        places.push_back({i, 0, int(i) * rows, 0});
    return places;
}

} // namespace

// Blocks decoded in several lanes give exactly the samples the decode of one
// block after another gives, and those are the stored ones, in every layout:
// strips and tiles (the last ones partly outside the image), planes, LZW,
// deflate with and without the horizontal predictor, 1, 8 and 16 bits, alpha,
// and strips larger than a band, which neighbouring bands share and which
// are read in turn. Lanes hold a block each, which reading counts.
TEST(TiffBlocks, LanesGiveTheSamplesOfTheDecodeInTurn)
{
    const struct {
        const char* name;
        QSize size;
        int colours;
        TiffLayout layout;
        bool inTurn = false; // strips larger than a band
    } cases[] = {
        {"RGB, LZW strips, the last one short", {300, 201}, 3, {}},
        {"RGB, deflate strips with the predictor", {300, 201}, 3,
         {.compression = Compression::deflate, .predictor = true}},
        {"RGB, LZW strips with the predictor, rows not of whole groups of four", {301, 201}, 3, {.predictor = true}},
        {"RGB and alpha, LZW tiles with the predictor", {301, 201}, 3,
         {.tiled = true, .predictor = true, .extraSamples = {2}}},
        {"RGB, 16-bit LZW tiles", {300, 201}, 3, {.bits = 16, .tiled = true}},
        {"RGB, LZW strips in planes", {300, 201}, 3, {.planar = true}},
        {"RGB and alpha, deflate tiles in planes", {300, 201}, 3,
         {.planar = true, .tiled = true, .compression = Compression::deflate, .extraSamples = {2}}},
        {"RGB and alpha, uncompressed strips", {300, 201}, 3,
         {.compression = Compression::none, .extraSamples = {2}}},
        {"grey, 1-bit deflate strips", {300, 201}, 1, {.bits = 1, .compression = Compression::deflate}},
        {"grey, 16-bit LZW tiles with the predictor", {300, 201}, 1, {.bits = 16, .tiled = true, .predictor = true}},
        {"RGB, deflate strips larger than a band", {2800, 1000}, 3,
         {.compression = Compression::deflate, .predictor = true, .stripRows = 600}, true},
        {"RGB, LZW strips larger than a band, in planes", {2800, 1000}, 3, {.planar = true, .stripRows = 600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int bits = c.layout.bits;
        const int photometric = c.colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
        const OpenedTiff opened(LibtiffWriter::file(c.size, c.colours, photometric, {}, c.layout,
                                                    [&](int x, int y, int s) { return noisy(x, y, s, bits); }));
        ASSERT_TRUE(opened.tiff && opened.tiff->get());
        const auto inLanes = readAll(*opened.tiff, c.size, c.colours);
        const auto inTurn = [&] {
            const LanesLimited one(1);
            return readAll(*opened.tiff, c.size, c.colours);
        }();
        ASSERT_TRUE(inLanes && inTurn);
        EXPECT_TRUE(inLanes->colours == inTurn->colours);
        EXPECT_TRUE(inLanes->alpha == inTurn->alpha);

        const bool alpha = !c.layout.extraSamples.isEmpty();
        ASSERT_EQ(inLanes->colours.size(), size_t(c.size.width()) * size_t(c.size.height()) * size_t(c.colours));
        ASSERT_EQ(inLanes->alpha.size(), alpha ? size_t(c.size.width()) * size_t(c.size.height()) : 0);
        int wrong = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const size_t pixel = size_t(y) * size_t(c.size.width()) + size_t(x);
                const quint16* colours = inLanes->colours.data() + pixel * size_t(c.colours);
                for (int s = 0; s < c.colours; ++s)
                    wrong += colours[s] != scaled(noisy(x, y, s, bits), bits);
                if (alpha)
                    wrong += inLanes->alpha[pixel] != scaled(noisy(x, y, c.colours, bits), bits);
            }
        EXPECT_EQ(wrong, 0);

        // More lanes hold more blocks; strips bands share are read in turn.
        if (c.inTurn || ParallelStrips::workers() == 1) {
            EXPECT_EQ(inLanes->workingBytes, inTurn->workingBytes);
        } else {
            EXPECT_GT(inLanes->workingBytes, inTurn->workingBytes);
        }
    }
}

// A lane's handle decodes as the caller's was set to: JPEG-compressed YCbCr
// turned into RGB by libjpeg.
TEST(TiffBlocks, LanesDecodeJpegYCbCrAsTheCallersHandleDoes)
{
    const QSize size(300, 201);
    const OpenedTiff opened(LibtiffWriter::ycbcrTiff(ColourFixtures::picture(size.width(), size.height()),
                                                     {.compression = Compression::jpeg, .stripRows = 16}));
    ASSERT_TRUE(opened.tiff && opened.tiff->get());
    ASSERT_TRUE(TIFFSetField(opened.tiff->get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB));
    const auto inLanes = readAll(*opened.tiff, size, 3);
    const auto inTurn = [&] {
        const LanesLimited one(1);
        return readAll(*opened.tiff, size, 3);
    }();
    ASSERT_TRUE(inLanes && inTurn);
    EXPECT_TRUE(inLanes->colours == inTurn->colours);
}

// A block that does not decode, in the middle of the image, makes its
// band, and so the photo, unreadable, in lanes as in turn: never a picture
// with a band missing.
TEST(TiffBlocks, DamagedBlockInTheMiddleIsUnreadable)
{
    const QSize size(300, 201);
    const struct {
        const char* name;
        TiffLayout layout;
    } cases[] = {
        {"LZW strips", {}},
        {"deflate strips with the predictor", {.compression = Compression::deflate, .predictor = true}},
        {"LZW tiles", {.tiled = true}},
        {"deflate strips in planes", {.planar = true, .compression = Compression::deflate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray whole = LibtiffWriter::file(size, 3, PHOTOMETRIC_RGB, {}, c.layout,
                                                     [](int x, int y, int s) { return noisy(x, y, s, 8); });
        const quint32 blocks = [&] {
            const OpenedTiff opened(whole);
            TIFF* tiff = opened.tiff->get();
            return TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        }();
        ASSERT_GT(blocks, 4u);
        const QByteArray damaged = withBlockFilled(whole, blocks / 2, '\xFF');
        const OpenedTiff opened(damaged);
        for (const int lanes : {0, 1}) {
            SCOPED_TRACE(lanes == 1 ? "in turn" : "in lanes");
            const LanesLimited limited(lanes);
            EXPECT_FALSE(readAll(*opened.tiff, size, 3));
            EXPECT_TRUE(ColourFixtures::decoded(damaged).isNull());
            EXPECT_FALSE(ColourFixtures::decoded(whole).isNull());
        }
    }
}

// Lanes on several threads: each block is decoded once, into memory no
// other lane is writing, with a handle no other thread is using at the same
// time (never the caller's, which is not safe to share), and handed over
// intact; as many blocks are held as there are lanes, and the count of the
// bytes held says so. A failed block fails the read.
TEST(TiffBlocks, EachLaneDecodesWithAHandleAndMemoryOfItsOwn)
{
    const OpenedTiff opened(noisyStrips());
    const TiffFile& tiff = *opened.tiff;
    const quint32 strips = TIFFNumberOfStrips(tiff.get());
    const qint64 blockBytes = qint64(TIFFStripSize64(tiff.get()));
    const std::vector<TiffBlocks::Place> places = everyStrip(tiff, 4);

    TiffBlocks blocks(tiff, blockBytes, 1, int(strips), false);
    std::mutex mutex;
    std::set<const TiffFile*> busy, handles;
    std::set<const uint8_t*> buffers;
    std::map<quint32, int> decoded, used;
    int sharedHandle = 0, callersHandle = 0, spoilt = 0;
    std::set<std::thread::id> threads;
    const auto decode = [&](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
        {
            const std::lock_guard lock(mutex);
            sharedHandle += !busy.insert(&file).second;
            callersHandle += &file == &tiff && blocks.lanes() > 1;
            handles.insert(&file);
            buffers.insert(into);
            threads.insert(std::this_thread::get_id());
            ++decoded[place.index];
        }
        // A real decode through the handle, then the block marked as its own.
        const bool read = TIFFReadEncodedStrip(file.get(), place.index, into, tmsize_t(blockBytes)) > 0;
        std::fill(into, into + blockBytes, uint8_t(place.index));
        const std::lock_guard lock(mutex);
        busy.erase(&file);
        return read;
    };
    const auto use = [&](const TiffBlocks::Place& place, const uint8_t* block) {
        const auto mark = uint8_t(place.index);
        const bool intact = std::all_of(block, block + blockBytes, [&](uint8_t b) { return b == mark; });
        const std::lock_guard lock(mutex);
        spoilt += !intact;
        ++used[place.index];
    };
    ASSERT_TRUE(blocks.read(places, decode, use));
    EXPECT_EQ(sharedHandle, 0);
    EXPECT_EQ(callersHandle, 0);
    EXPECT_EQ(spoilt, 0);
    for (quint32 i = 0; i < strips; ++i) {
        EXPECT_EQ(decoded[i], 1) << "strip " << i;
        EXPECT_EQ(used[i], 1) << "strip " << i;
    }
    EXPECT_LE(buffers.size(), size_t(blocks.lanes()));
    EXPECT_LE(handles.size(), size_t(blocks.lanes()));
    EXPECT_GE(blocks.heldBytes(), qint64(buffers.size()) * blockBytes);
    if (ParallelStrips::workers() > 1) {
        EXPECT_GT(blocks.lanes(), 1);
    }

    const auto failing = [&](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
        return place.index != strips / 2 && decode(file, place, into);
    };
    TiffBlocks again(tiff, blockBytes, 1, int(strips), false);
    EXPECT_FALSE(again.read(places, failing, use));
}

// Read in turn, a block two bands share (a strip larger than a band) is
// decoded once, in every plane; blocks so large that lanes would hold more
// than a band are read in turn, so no file needs more memory for its
// blocks than one block of each plane.
TEST(TiffBlocks, InTurnSharedBlocksAreDecodedOnceAndLargeBlocksAreNotMultiplied)
{
    const OpenedTiff opened(LibtiffWriter::file({64, 40}, 3, PHOTOMETRIC_RGB, {}, {.planar = true, .stripRows = 20},
                                                [](int x, int y, int s) { return noisy(x, y, s, 8); }));
    const TiffFile& tiff = *opened.tiff;
    const qint64 blockBytes = qint64(TIFFStripSize64(tiff.get()));
    TiffBlocks shared(tiff, blockBytes, 3, 0, true);
    EXPECT_EQ(shared.lanes(), 1);
    EXPECT_EQ(shared.heldBytes(), 3 * blockBytes);
    std::map<quint32, int> decoded;
    const auto decode = [&](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
        ++decoded[place.index];
        return TIFFReadEncodedStrip(file.get(), place.index, into, tmsize_t(blockBytes)) > 0;
    };
    const auto use = [](const TiffBlocks::Place&, const uint8_t*) {};
    // Strips 0 and 1 of each of the three planes (numbered 0, 2, 4 and 1, 3, 5).
    const auto plane = [](int p, int strip) { return TiffBlocks::Place{quint32(p * 2 + strip), 0, strip * 20, p}; };
    const std::vector<std::vector<TiffBlocks::Place>> bands = {
        {plane(0, 0), plane(1, 0), plane(2, 0)},
        {plane(0, 0), plane(1, 0), plane(2, 0), plane(0, 1), plane(1, 1), plane(2, 1)},
        {plane(0, 1), plane(1, 1), plane(2, 1)},
    };
    for (const auto& band : bands)
        EXPECT_TRUE(shared.read(band, decode, use));
    for (quint32 i = 0; i < 6; ++i)
        EXPECT_EQ(decoded[i], 1) << "strip " << i;

    for (const qint64 bytes : {qint64(200) << 20, qint64(600) << 20}) {
        const TiffBlocks large(tiff, bytes, 1, 8, false);
        EXPECT_EQ(large.lanes(), 1);
        EXPECT_EQ(large.heldBytes(), bytes);
        EXPECT_LE(large.heldBytes(), ImageSize::decodeMemoryLimit);
    }
}

// Packed, RGB and grey come out as the pixels stored, 16-bit samples
// rounded to 8 bits, in every layout that packs: strips decoded into the
// band itself and packed there (8-bit samples three a pixel, one, and two
// or four with an extra sample passed over; 16-bit grey alone or with an
// extra sample; the last strip short), strips with more sample bytes than a
// pixel's four, tiles (partly outside the image: only its rows are
// written), and strips larger than a band, which bands share; in
// lanes as in turn. Read in turn, strips decoded in place hold nothing
// beside the band. Samples that do not pack (other depths, alpha, planes)
// are refused.
TEST(TiffBlocks, PackedSamplesAreThePixelsStored)
{
    const struct {
        const char* name;
        QSize size;
        int colours;
        TiffLayout layout;
        bool inPlace = true;
    } cases[] = {
        {"RGB, LZW strips, the last one short", {300, 201}, 3, {}},
        {"RGB, deflate strips with the predictor", {300, 201}, 3,
         {.compression = Compression::deflate, .predictor = true}},
        {"RGB, uncompressed strips", {300, 201}, 3, {.compression = Compression::none}},
        {"grey, LZW strips", {300, 201}, 1, {}},
        {"grey and an unspecified sample", {300, 201}, 1, {.extraSamples = {0}}},
        {"RGB and an unspecified sample", {300, 201}, 3, {.extraSamples = {0}}},
        {"RGB and two unspecified samples", {300, 201}, 3, {.extraSamples = {0, 0}}, false},
        {"RGB, LZW tiles", {300, 201}, 3, {.tiled = true}, false},
        {"grey, deflate tiles", {300, 201}, 1, {.tiled = true, .compression = Compression::deflate}, false},
        {"RGB, a row of tiles taller than the image", {100, 40}, 3, {.tiled = true}, false},
        {"RGB, strips larger than a band", {2800, 1000}, 3,
         {.compression = Compression::deflate, .predictor = true, .stripRows = 900}, false},
        {"16-bit grey, LZW strips with the predictor", {300, 201}, 1, {.bits = 16, .predictor = true}},
        {"16-bit grey and an unspecified sample", {300, 201}, 1, {.bits = 16, .extraSamples = {0}}},
        {"16-bit RGB, deflate strips", {300, 201}, 3, {.bits = 16, .compression = Compression::deflate}, false},
        {"16-bit RGB, LZW tiles", {300, 201}, 3, {.bits = 16, .tiled = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int bits = c.layout.bits;
        // 16-bit samples all over their range, so that every rounding shows.
        const auto sample = [&](int x, int y, int s) {
            return bits == 8 ? noisy(x, y, s, 8) : spread(x, y, s) & 0xFFFF;
        };
        const int photometric = c.colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
        const OpenedTiff opened(LibtiffWriter::file(c.size, c.colours, photometric, {}, c.layout, sample));
        ASSERT_TRUE(opened.tiff && opened.tiff->get());
        const auto inLanes = readAllPacked(*opened.tiff, c.size, c.colours);
        const auto inTurn = [&] {
            const LanesLimited one(1);
            return readAllPacked(*opened.tiff, c.size, c.colours);
        }();
        ASSERT_TRUE(inLanes && inTurn);
        EXPECT_TRUE(inLanes->pixels == inTurn->pixels);
        ASSERT_EQ(inLanes->pixels.size(), size_t(c.size.width()) * size_t(c.size.height()));
        // A 16-bit sample rounded to its nearest 8-bit level, as stored colours are.
        const auto level = [&](int x, int y, int s) {
            const quint32 v = sample(x, y, s);
            return int(bits == 8 ? v : (v + 128) / 257);
        };
        int wrong = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const int red = level(x, y, 0);
                const QRgb stored = c.colours == 1 ? qRgb(red, red, red) : qRgb(red, level(x, y, 1), level(x, y, 2));
                wrong += inLanes->pixels[size_t(y) * size_t(c.size.width()) + size_t(x)] != stored;
            }
        EXPECT_EQ(wrong, 0);
        const qint64 band = qint64(std::min(inTurn->bandRows, c.size.height())) * c.size.width() * 4;
        if (c.inPlace) {
            EXPECT_EQ(inTurn->workingBytes, band);
        } else {
            EXPECT_GT(inTurn->workingBytes, band);
        }
    }

    const struct {
        const char* name;
        int colours;
        TiffLayout layout;
    } refused[] = {
        {"12-bit RGB", 3, {.bits = 12}},
        {"RGB and alpha", 3, {.extraSamples = {2}}},
        {"16-bit grey and alpha", 1, {.bits = 16, .extraSamples = {2}}},
        {"grey and associated alpha", 1, {.extraSamples = {1}}},
        {"RGB in planes", 3, {.planar = true}},
        {"4-bit grey", 1, {.bits = 4}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QSize size(40, 30);
        const int bits = c.layout.bits;
        const OpenedTiff opened(LibtiffWriter::file(size, c.colours,
                                                    c.colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB, {},
                                                    c.layout, [&](int x, int y, int s) { return noisy(x, y, s, bits); }));
        ASSERT_TRUE(opened.tiff && opened.tiff->get());
        EXPECT_FALSE(TiffSamples::of(*opened.tiff, size, c.colours, TiffSamples::Values::packed));
        EXPECT_TRUE(TiffSamples::of(*opened.tiff, size, c.colours));
    }
}

// Lanes work for the decode whose budget is open on the caller's thread:
// what a block's decode charges on a lane's thread reaches that budget, and
// a charge past its bound there fails the read.
TEST(TiffBlocks, LanesChargeTheCallersBudget)
{
    const OpenedTiff opened(noisyStrips());
    const TiffFile& tiff = *opened.tiff;
    const quint32 strips = TIFFNumberOfStrips(tiff.get());
    const qint64 blockBytes = qint64(TIFFStripSize64(tiff.get()));
    const std::vector<TiffBlocks::Place> places = everyStrip(tiff, 4);
    const std::thread::id caller = std::this_thread::get_id();

    for (const bool withinBound : {true, false}) {
        SCOPED_TRACE(withinBound ? "within its bound" : "past its bound");
        DecodeWork::Bounds bounds{};
        bounds.limit.fill(std::numeric_limits<qint64>::max());
        bounds.limit[size_t(DecodeWork::Kind::inflatedBytes)] = withinBound ? strips * blockBytes : blockBytes * 3;
        DecodeWork work(bounds);
        const DecodeWork::Scope scope(&work);

        TiffBlocks blocks(tiff, blockBytes, 1, int(strips), false);
        std::mutex mutex;
        std::condition_variable laneDecoded;
        int onLanes = 0;
        const auto decode = [&](const TiffFile& file, const TiffBlocks::Place& place, uint8_t* into) {
            // The caller waits for a lane's first block, so some are surely
            // decoded on other threads (a bound on the wait keeps a machine
            // with no free core from hanging here).
            if (std::this_thread::get_id() == caller) {
                std::unique_lock lock(mutex);
                laneDecoded.wait_for(lock, std::chrono::seconds(10), [&] { return onLanes > 0; });
            }
            const bool read = TIFFReadEncodedStrip(file.get(), place.index, into, tmsize_t(blockBytes)) > 0;
            const bool charged = DecodeWork::chargeCurrent(DecodeWork::Kind::inflatedBytes, blockBytes);
            const std::lock_guard lock(mutex);
            if (std::this_thread::get_id() != caller && ++onLanes == 1)
                laneDecoded.notify_all();
            return read && charged;
        };
        const auto use = [](const TiffBlocks::Place&, const uint8_t*) {};
        EXPECT_EQ(blocks.read(places, decode, use), withinBound);
        EXPECT_EQ(work.exceeded(), !withinBound);
        if (withinBound) {
            EXPECT_EQ(work.spent(DecodeWork::Kind::inflatedBytes), strips * blockBytes);
        }
        if (ParallelStrips::workers() > 1) {
            EXPECT_GT(onLanes, 0);
        }
    }
}

// A block libtiff decodes only in part (as it does some damaged fax
// strips, reporting success) shows zeros where nothing was written, never
// what the memory held before: the picture of a damaged file is the same
// at every read.
TEST(TiffBlocks, PartOfABlockLeftUnwrittenIsZeros)
{
    const OpenedTiff opened(noisyStrips());
    const TiffFile& tiff = *opened.tiff;
    const qint64 blockBytes = qint64(TIFFStripSize64(tiff.get()));
    const std::vector<TiffBlocks::Place> places = everyStrip(tiff, 4);
    for (int round = 0; round < 3; ++round) {
        // Memory of the block's size, written over and given back, as a
        // decode before this one leaves it.
        for (int i = 0; i < 8; ++i) {
            std::unique_ptr<uint8_t[]> used(new uint8_t[size_t(blockBytes)]);
            std::fill_n(used.get(), blockBytes, uint8_t(0xa5));
            const volatile uint8_t last = used[size_t(blockBytes) - 1];
            (void)last;
        }
        TiffBlocks blocks(tiff, blockBytes, 1, int(places.size()), false);
        qint64 written = 0;
        const auto nothing = [](const TiffFile&, const TiffBlocks::Place&, uint8_t*) { return true; };
        const auto use = [&](const TiffBlocks::Place&, const uint8_t* block) {
            written += std::count_if(block, block + blockBytes, [](uint8_t v) { return v != 0; });
        };
        ASSERT_TRUE(blocks.read(places, nothing, use));
        EXPECT_EQ(written, 0);
    }
}
