#include "fixtures/HeifFixtures.h"
#include "fixtures/ProfileFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/colour/BuildBudget.h"
#include "imaging/colour/ColourConversion.h"
#include "imaging/colour/ColourProfiles.h"
#include "imaging/colour/ProfileBounds.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/exif/ExifColours.h"
#include "support/HeapInUse.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace ColourFixtures;
using namespace ProfileFixtures;

namespace {

// A display profile of `space` ("RGB " unless told), 9 KB, whose one tag,
// A2B0 (D2B0 for mpet), is a table of `type` (mft1, mft2, mAB or mpet)
// stating a grid of `points` a side, `inputs` to `outputs`, whose data is
// not there (the file ends first), as a hostile file would be.
QByteArray tableProfile(const char* type, int inputs, int outputs, int points, const char* space = "RGB ")
{
    constexpr qsizetype tag = 128 + 4 + 12, size = 9 * 1024;
    QByteArray icc(size, '\0');
    put32(icc, 0, quint32(size));
    put32(icc, 8, 0x02100000);
    icc.replace(12, 4, "mntr");
    icc.replace(16, 4, space);
    icc.replace(20, 4, "XYZ ");
    icc.replace(36, 4, "acsp");
    put32(icc, 128, 1);
    icc.replace(132, 4, QByteArrayView(type) == "mpet" ? "D2B0" : "A2B0");
    put32(icc, 136, quint32(tag));
    put32(icc, 140, quint32(size - tag));
    icc.replace(tag, 4, type);
    icc[tag + 8] = char(inputs);
    icc[tag + 9] = char(outputs);
    if (QByteArrayView(type) == "mpet") {
        // Channel counts as 16-bit numbers, then one element, a float grid.
        constexpr qsizetype element = 24;
        icc[tag + 8] = 0, icc[tag + 9] = char(inputs), icc[tag + 11] = char(outputs);
        put32(icc, tag + 12, 1);
        put32(icc, tag + 16, element);
        put32(icc, tag + 20, quint32(size - tag - element));
        icc.replace(tag + element, 4, "clut");
        icc[tag + element + 9] = char(inputs);
        icc[tag + element + 11] = char(outputs);
        for (int i = 0; i < inputs; ++i)
            icc[tag + element + 12 + i] = char(points);
    } else if (QByteArrayView(type) == "mAB ") {
        put32(icc, tag + 24, 32); // the grid right behind the header
        for (int i = 0; i < inputs; ++i)
            icc[tag + 32 + i] = char(points);
        icc[tag + 48] = 2; // 16-bit values
    } else {
        icc[tag + 10] = char(points);
        for (int i = 0; i < 3; ++i)
            put32(icc, tag + 12 + 16 * i, 0x10000); // an identity matrix
        icc[tag + 49] = 2; // two entries an input and output curve
        icc[tag + 51] = 2;
    }
    return icc;
}

// The entries of a profile's tag table, 12 bytes each.
QList<QByteArray> tagEntries(const QByteArray& icc)
{
    QList<QByteArray> entries;
    const quint32 count = qFromBigEndian<quint32>(icc.constData() + 128);
    for (quint32 i = 0; i < count; ++i)
        entries << icc.mid(132 + 12 * i, 12);
    return entries;
}

// `icc` with its first tag entry's signature made `signature`.
QByteArray renamed(QByteArray icc, const char* signature)
{
    icc.replace(128 + 4, 4, signature);
    return icc;
}

// An RGB display profile of no tags.
QByteArray emptyProfile()
{
    QByteArray icc(132, '\0');
    put32(icc, 0, 132);
    put32(icc, 8, 0x04300000);
    icc.replace(12, 12, "mntrRGB XYZ ");
    icc.replace(36, 4, "acsp");
    return icc;
}

// The profile hostile files carry: 200 entries, 1,000 elements, 65,535 axes.
QByteArray hostileProfile(int elements = 1000)
{
    return sharedGridProfile(200, elements, 65535);
}

// `icc` with `value` written at `at`.
QByteArray patched(QByteArray icc, qsizetype at, quint32 value)
{
    put32(icc, at, value);
    return icc;
}

// A working matrix profile grown to `size` bytes by a tail no tag points
// to; `seed` makes each one's bytes, and so its identity, its own.
QByteArray paddedProfile(qsizetype size, int seed)
{
    QByteArray icc = ColourProfiles::adobeRgb();
    const qsizetype used = icc.size();
    icc.resize(size, char(seed));
    put32(icc, 0, quint32(icc.size()));
    icc[used] = char(seed >> 8);
    return icc;
}

// The largest single block Little CMS asks for, seen through its memory hook.
std::atomic<size_t> largestLcmsBlock{0};

void record(size_t size)
{
    size_t seen = largestLcmsBlock.load();
    while (size > seen && !largestLcmsBlock.compare_exchange_weak(seen, size)) {
    }
}

// The colour library's first allocation on one thread held back until the
// test lets it go: what other threads do meanwhile shows whether they wait
// for that thread. A hold nobody lets go gives up after a minute, so that a
// thread waiting for it ends the test as a failure instead of a hang.
class Hold {
public:
    void arm(std::thread::id thread)
    {
        const std::lock_guard lock(mutex_);
        thread_ = thread;
        state_ = State::armed;
        armed_ = true;
    }
    void onAllocation()
    {
        if (!armed_)
            return;
        std::unique_lock lock(mutex_);
        if (state_ != State::armed || std::this_thread::get_id() != thread_)
            return;
        state_ = State::holding;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return state_ == State::released; }))
            state_ = State::gaveUp;
        armed_ = false;
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return state_ == State::holding; });
    }
    // Whether the thread was still held: nothing had to wait for it.
    bool release()
    {
        const std::lock_guard lock(mutex_);
        const bool held = state_ == State::holding;
        state_ = State::released;
        changed_.notify_all();
        return held;
    }

private:
    enum class State { idle, armed, holding, released, gaveUp };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id thread_;
    State state_ = State::idle;
    std::atomic<bool> armed_{false};
};
Hold lcmsHold;

void* recordingMalloc(cmsContext, cmsUInt32Number size)
{
    record(size);
    lcmsHold.onAllocation();
    return size > 512u << 20 ? nullptr : malloc(size); // the library's own ceiling
}
void recordingFree(cmsContext, void* block)
{
    free(block);
}
void* recordingRealloc(cmsContext, void* block, cmsUInt32Number size)
{
    record(size);
    return realloc(block, size);
}

// Every allocation of the colour library goes through the hooks above from
// here on; they only forward to malloc.
void hookLcmsMemory()
{
    static cmsPluginMemHandler hook{{cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
                                    recordingMalloc, recordingFree, recordingRealloc,
                                    nullptr, nullptr, nullptr};
    ASSERT_TRUE(cmsPlugin(&hook));
}

// The grey of a grey photo's middle pixel.
int centreOf(const QImage& image)
{
    return qGreen(image.pixel(image.width() / 2, image.height() / 2));
}

} // namespace

// A table's grid costs its points to the power of its inputs, times its
// outputs, two bytes each: a hostile header states gigabytes in a few bytes.
// Counts beyond what the profile's bytes hold or the colour library takes,
// and tables that do not join the profile's colour spaces, refuse the
// profile before anything is walked. Floating-point element tags are not
// measured: the colour library never sees them, whatever they state.
TEST(ProfileBounds, TableGridsAreMeasuredBeforeReading)
{
    const qsizetype grid = multiProcessAt(1) + 16 + 8;
    const QByteArray oneGrid = sharedGridProfile(1, 1, 15);
    const QByteArray matrix = ColourProfiles::adobeRgb();
    const struct {
        const char* name;
        QByteArray icc;
        std::optional<qint64> largest;
    } cases[] = {
        {"matrix profile", matrix, 0},
        // The fixture's A2B0 is 9^4 points of 3 values, its B2A0 9^3 of 4.
        {"CMYK print profile", ColourFixtures::cmyk(), 9 * 9 * 9 * 9 * 3 * 2},
        {"lut16, 33 points", tableProfile("mft2", 3, 3, 33), 33 * 33 * 33 * 3 * 2},
        {"lutAtoB, 17 points, CMYK", tableProfile("mAB ", 4, 3, 17, "CMYK"), 17 * 17 * 17 * 17 * 3 * 2},
        {"lut16, 255 points", tableProfile("mft2", 3, 3, 255), ProfileBounds::maxTableBytes + 1},
        {"lut8, 255 points, CMYK", tableProfile("mft1", 4, 3, 255, "CMYK"), ProfileBounds::maxTableBytes + 1},
        {"lutAtoB, 255 points", tableProfile("mAB ", 3, 3, 255), ProfileBounds::maxTableBytes + 1},
        {"A2B0 to A2B2 naming one lut16", withTag(matrix, {"A2B0", "A2B1", "A2B2"}, lut16(3, 3, 9)), 9 * 9 * 9 * 3 * 2},
        {"empty", QByteArray(), 0},
        // Not measured: taken out before the colour library reads the profile.
        {"multiProcess, 9 points of floats", tableProfile("mpet", 3, 3, 9), 0},
        {"multiProcess, 255 points of floats", tableProfile("mpet", 3, 3, 255), 0},
        {"100 entries of 256 elements of 15 axes", sharedGridProfile(100, 256, 15), 0},
        {"multiProcess grid of 16 axes", sharedGridProfile(1, 1, 16), 0},
        {"multiProcess grid to 16 outputs", patched(oneGrid, grid + 8, (15 << 16) | 16), 0},
        {"multiProcess grid's points beyond the data", oneGrid.left(grid + 12 + 10), 0},
        {"multiProcess of 257 elements", sharedGridProfile(1, 257, 3), 0},
        {"multiProcess listing 200 elements in a few bytes", patched(oneGrid, multiProcessAt(1) + 12, 200), 0},
        // Refused, whatever the grids.
        {"tag table beyond the data", tableProfile("mft2", 3, 3, 255).left(140), std::nullopt},
        {"101 tag entries", sharedGridProfile(101, 1, 3), std::nullopt},
        {"200 entries of 1,000 elements of 65,535 axes", hostileProfile(), std::nullopt},
        {"200 entries of 2,000 elements of 65,535 axes", hostileProfile(2000), std::nullopt},
        {"lut16 of 16 inputs", tableProfile("mft2", 16, 3, 2), std::nullopt},
        {"lut16 to 16 outputs", tableProfile("mft2", 3, 16, 2), std::nullopt},
        {"lutAtoB grid beyond the data", patched(tableProfile("mAB ", 3, 3, 17), 128 + 4 + 12 + 24, 1 << 20),
         std::nullopt},
        // Measured whatever tag names it, without wrapping: 8 outputs of 2
        // bytes and 15 axes of 16 points make 2^64 bytes.
        {"a tag no conversion reads naming a lut16 of 15 inputs, 8 outputs, 16 points",
         renamed(tableProfile("mft2", 15, 8, 16), "clrt"), ProfileBounds::maxTableBytes + 1},
        // Tables wider than the colour spaces they join.
        {"RGB lut16 of 15 inputs", tableProfile("mft2", 15, 3, 2), std::nullopt},
        {"RGB lut16 to 15 channels", tableProfile("mft2", 3, 15, 255), std::nullopt},
        {"RGB lut8 of 8 inputs", tableProfile("mft1", 8, 3, 255), std::nullopt},
        {"RGB lutAtoB of 4 inputs", tableProfile("mAB ", 4, 3, 17), std::nullopt},
        {"CMYK lutAtoB of 3 inputs", tableProfile("mAB ", 3, 3, 17, "CMYK"), std::nullopt},
        {"lut16 of a colour space of 6 channels", tableProfile("mft2", 6, 3, 2, "6CLR"), std::nullopt},
        {"CMYK B2A1 of 4 inputs", withTag(ColourFixtures::cmyk(), {"B2A1"}, lut16(4, 3, 2)), std::nullopt},
        {"gamut tag naming a colour table", withTag(matrix, {"A2B0", "gamt"}, lut16(3, 3, 2)), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileBounds::survey(c.icc).largestTable, c.largest);
        EXPECT_EQ(ProfileBounds::isAcceptable(c.icc), c.largest && *c.largest <= ProfileBounds::maxTableBytes);
    }
}

// The reading is bounded by what the profile holds, not by what it states:
// every entry naming one tag costs one measurement of it; a count beyond
// the bounds refuses the profile before any is measured.
TEST(ProfileBounds, EachTagIsMeasuredOnce)
{
    QList<QByteArray> hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QByteArray::number(1000 + i).right(3).prepend('t');
    const QByteArray empty = emptyProfile();
    const struct {
        const char* name;
        QByteArray icc;
        qint64 measured;
    } cases[] = {
        {"one entry", withTag(empty, {"A2B0"}, lut16(3, 3, 2)), 1},
        {"100 entries naming one tag", withTag(empty, hundred, lut16(3, 3, 2)), 1},
        {"every intent's tables naming one tag", withTag(empty, {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"},
                                                         lut16(3, 3, 2)), 1},
        {"two tags", withTag(withTag(empty, {"A2B0"}, lut16(3, 3, 2)), {"B2A0"}, lut16(3, 3, 3)), 2},
        {"100 entries naming one multiProcess tag", sharedGridProfile(100, 256, 15), 0},
        {"101 entries", withTag(empty, hundred + QList<QByteArray>{"A2B0"}, lut16(3, 3, 2)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileBounds::survey(c.icc).measured, c.measured);
    }
}

// The colour library reads a profile without its floating-point element
// tags: their entries leave the tag table, every other entry and all the
// data stay as they were, and a profile without them is handed on whole.
// Entries naming one tag come to state one size, so that it is read once.
TEST(ProfileBounds, FloatElementTagsAreTakenOut)
{
    const QByteArray matrix = ColourProfiles::adobeRgb();
    const QByteArray grid = multiProcess(3, 3, {gridElement(3, 3, 2)}, {0});
    const struct {
        const char* name;
        QByteArray icc;
    } cases[] = {
        {"every float tag", withTag(matrix, {"D2B0", "D2B1", "D2B2", "D2B3", "B2D0", "B2D1", "B2D2", "B2D3"}, grid)},
        {"float tags between ordinary ones",
         withTag(withTag(withTag(matrix, {"D2B0"}, grid), {"A2B0"}, lut16(3, 3, 2)), {"B2D1"}, grid)},
        {"none", withTag(matrix, {"A2B0"}, lut16(3, 3, 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> shaped = ProfileBounds::forColourLibrary(c.icc);
        ASSERT_TRUE(shaped);
        QList<QByteArray> ordinary = tagEntries(c.icc);
        ordinary.removeIf([](const QByteArray& entry) { return entry.startsWith("D2B") || entry.startsWith("B2D"); });
        EXPECT_EQ(tagEntries(*shaped), ordinary);
        const qsizetype table = 132 + 12 * tagEntries(c.icc).size(), kept = 132 + 12 * ordinary.size();
        EXPECT_EQ(shaped->mid(kept, table - kept), QByteArray(table - kept, '\0'));
        EXPECT_EQ(shaped->mid(table), c.icc.mid(table));
    }
    EXPECT_EQ(ProfileBounds::forColourLibrary(matrix), matrix);
    EXPECT_EQ(ProfileBounds::forColourLibrary(tableProfile("mft2", 3, 15, 255)), std::nullopt);
    const QByteArray threeSizes = withTag(matrix, {"A2B0", "A2B1", "A2B2"}, lut16(3, 3, 9));
    const QByteArray first = tagEntries(threeSizes).at(tagEntries(threeSizes).size() - 3);
    for (const QByteArray& entry : tagEntries(*ProfileBounds::forColourLibrary(threeSizes)).last(3))
        EXPECT_EQ(entry.mid(4), first.mid(4)); // A2B0's offset and size
}

// `pattern` repeated `times` times.
QList<int> repeated(const QList<int>& pattern, int times)
{
    QList<int> list;
    for (int i = 0; i < times; ++i)
        list += pattern;
    return list;
}

// A profile costs a bounded build whatever shape it takes: the shapes that
// made the colour library walk a table or a curve for every colour, or read
// one table once for every reference to it, convert as the profile's
// ordinary tags do, or leave the photo untagged, within a stated number of
// bytes asked of the library (the work is counted, not timed).
TEST(ColourConversionBounds, HostileProfilesCostABoundedBuild)
{
    const QByteArray matrix = ColourProfiles::adobeRgb();
    const auto floatTag = [&](const QList<QByteArray>& elements, const QList<int>& order,
                              const QList<QByteArray>& signatures = {"D2B0"}) {
        return withTag(matrix, signatures, multiProcess(3, 3, elements, order));
    };
    const QByteArray widePair[] = {gridElement(3, 15, 2), gridElement(15, 3, 2)};
    const QByteArray wideGrid = gridElement(3, 3, 96);
    const QByteArray sharedLut = withTag(matrix, {"A2B0", "A2B1", "A2B2"}, lut16(3, 3, 64));
    // A 'desc' entry stating 2 GB at A2B0's place, listed before it: the
    // library drops that entry, and A2B0 converts.
    const QByteArray aToB = withTag(matrix, {"A2B0"}, lut16(3, 3, 9));
    QByteArray descFirst = withTag(matrix, {"desc", "A2B0"}, lut16(3, 3, 9));
    put32(descFirst, 128 + 4 + 12 * (tagEntries(descFirst).size() - 2) + 8, 0x7FFFFFFF);
    const QList<QByteArray> everyFloatTag{"D2B0", "D2B1", "D2B2", "D2B3", "B2D0", "B2D1", "B2D2", "B2D3"};
    // The library reads a copy of the profile; besides, a build of a matrix
    // profile asks for less than this, one of a table for less than 8 times
    // its grid (read once, however many entries name it).
    constexpr qint64 matrixBuild = 1 << 20, tableBuild = 8 * (64 * 64 * 64 * 3 * 2);
    const struct {
        const char* name;
        QByteArray icc;
        QByteArray convertsAs; // empty: left untagged
        qint64 bytes;
    } cases[] = {
        {"a grid of 3 to 15 channels, then one of 15 to 3", floatTag({widePair[0], widePair[1]}, {0, 1}), matrix,
         matrixBuild},
        {"eight such pairs", floatTag({widePair[0], widePair[1]}, repeated({0, 1}, 8)), matrix, matrixBuild},
        {"256 elements naming one curve set of 256-segment curves", floatTag({curveSetElement(3, 256)},
                                                                               repeated({0}, 256)), matrix,
         matrixBuild},
        {"a curve set of 65,535 segments", floatTag({curveSetElement(3, 65535)}, {0}), matrix, matrixBuild},
        {"64 elements naming one 96-point float grid", floatTag({wideGrid}, repeated({0}, 64)), matrix, matrixBuild},
        {"every float tag naming such a list", floatTag({wideGrid}, repeated({0}, 64), everyFloatTag), matrix,
         matrixBuild},
        {"A2B0 a lut16 of 15 inputs", withTag(matrix, {"A2B0"}, lut16(15, 3, 2)), {}, 0},
        {"A2B0 a lut16 to 15 channels", withTag(matrix, {"A2B0"}, lut16(3, 15, 2)), {}, 0},
        {"A2B0 to A2B2 naming one 64-point lut16", sharedLut, sharedLut, tableBuild},
        {"A2B0 inside the tag table, a 175-point lut16 once the float tag is out", tableInsideTagTable(), {}, 0},
        {"a 2 GB 'desc' at A2B0's place before it", descFirst, aToB, tableBuild},
    };
    const QImage source = picture(32, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = source;
        const bool converted = ColourConversion::toSrgb(image, c.icc, ColourConversion::Samples::rgb);
        const qint64 asked = BuildBudget::lastAllocated();
        EXPECT_EQ(converted, !c.convertsAs.isEmpty());
        EXPECT_EQ(maxDifference(image, c.convertsAs.isEmpty() ? source : reference(source, c.convertsAs)), 0);
        EXPECT_LE(asked, c.bytes == 0 ? 0 : c.icc.size() + c.bytes);
    }
}

// What a build may ask of the colour library is bounded apart from what
// the profile is checked for: past its budget the library is refused
// instead of given what it asks for.
TEST(BuildBudget, RefusesTheColourLibraryPastItsBytes)
{
    const QByteArray icc = ColourFixtures::cmyk();
    struct Build {
        bool built;
        qint64 allocated;
        bool refused;
    };
    const auto build = [&](qint64 bytes) {
        const BuildBudget budget(bytes);
        const cmsContext context = BuildBudget::context();
        const cmsHPROFILE source = cmsOpenProfileFromMemTHR(context, icc.constData(), cmsUInt32Number(icc.size()));
        const cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
        const cmsHTRANSFORM transform =
            source && srgb ? cmsCreateTransformTHR(context, source, TYPE_CMYK_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                                   cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE)
                           : nullptr;
        const Build result{transform != nullptr, budget.allocated(), budget.refused()};
        if (transform)
            cmsDeleteTransform(transform);
        for (const cmsHPROFILE profile : {source, srgb}) {
            if (profile)
                cmsCloseProfile(profile);
        }
        return result;
    };
    const Build whole = build(BuildBudget::defaultBytes);
    ASSERT_TRUE(whole.built);
    EXPECT_FALSE(whole.refused);
    // Little CMS goes on without some blocks (a table it would speed the
    // transform with), which is why a build refused any counts as failed.
    for (const qint64 bytes : {whole.allocated / 2, qint64(4096)}) {
        SCOPED_TRACE(bytes);
        const Build cut = build(bytes);
        EXPECT_TRUE(cut.refused);
        EXPECT_LE(cut.allocated, bytes);
    }
    EXPECT_FALSE(build(4096).built);
}

// Bounding a profile changes no colour of a real one: the fixtures' RGB,
// grey and CMYK profiles convert exactly as Little CMS converts them read
// whole, through the global context.
TEST(ColourConversionBounds, RealProfilesConvertAsTheyAre)
{
    using ColourConversion::Samples;
    const QImage source = picture(64, 64);
    const struct {
        const char* name;
        QByteArray icc;
        Samples samples;
    } cases[] = {
        {"Display P3", displayP3(), Samples::rgb},
        {"Adobe RGB", adobeRgb(), Samples::rgb},
        {"Adobe RGB, made here", ColourProfiles::adobeRgb(), Samples::rgb},
        {"sRGB primaries, gamma 2.6", srgbPrimariesWithGamma(2.6), Samples::rgb},
        {"grey, gamma 1.8", ColourFixtures::grey(1.8), Samples::grey},
        {"grey, dot gain", dotGainGrey(), Samples::grey},
        {"CMYK print", ColourFixtures::cmyk(), Samples::cmyk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = c.samples == Samples::cmyk ? cmykSamples(64) : source;
        QImage expected;
        if (c.samples == Samples::cmyk) {
            expected = cmykReference(image, c.icc);
            const auto conversion = ColourConversion::CmykConversion::of(c.icc);
            ASSERT_TRUE(conversion);
            ASSERT_TRUE(conversion->toSrgb(image, false));
        } else {
            expected = c.samples == Samples::grey ? greyReference(image, c.icc) : reference(image, c.icc);
            ASSERT_TRUE(ColourConversion::toSrgb(image, c.icc, c.samples));
        }
        EXPECT_EQ(maxDifference(image, expected), 0);
    }
}

// The hostile profile reaches the check from every container that carries
// a profile, and the photo shows as untagged.
TEST(ProfileBounds, HostileProfileIsRefusedInEveryContainer)
{
    const QImage source = picture(32, 32);
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray& icc)> make;
    } forms[] = {
        {"JPEG APP2",
         [&](const QByteArray& icc) { return icc.isEmpty() ? jpeg(source) : withJpegProfile(jpeg(source), icc, 2); }},
        {"PNG iCCP",
         [&](const QByteArray& icc) {
             return icc.isEmpty() ? png(source) : withPngChunk(png(source), "iCCP", iccpData(icc));
         }},
        {"WebP ICCP", [&](const QByteArray& icc) { return webpWithProfile(source, icc); }},
        {"TIFF ICC tag", [&](const QByteArray& icc) { return greyTiff(source, icc); }},
        {"HEIF colr", [&](const QByteArray& icc) {
             HeifFixtures::Encoder encoder;
             return encoder.ok() && encoder.add({source, 1, 8, false, icc}) ? encoder.bytes() : QByteArray();
         }},
    };
    quint32 maker = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // Each file's profile its own, so that each reaches the check.
        const QByteArray file = form.make(patched(hostileProfile(), 48, ++maker));
        ASSERT_FALSE(file.isEmpty()) << "fixture not made";
        const QImage untagged = decoded(form.make({}));
        ASSERT_FALSE(untagged.isNull());
        EXPECT_EQ(decoded(file), untagged);
    }
}

// A photo tagged with a hostile table profile shows as untagged, and the
// colour library is never asked for the grid the profile claims.
TEST(ProfileBounds, HostileTableProfileIsRefusedBeforeTheColourLibraryAllocates)
{
    hookLcmsMemory();
    largestLcmsBlock = 0;
    const QImage source = picture(64, 64);
    const QByteArray plain = jpeg(source);
    const QImage untagged = decoded(plain);
    for (const char* type : {"mft2", "mAB "}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(decoded(withJpegProfile(plain, tableProfile(type, 3, 15, 255))), untagged);
    }
    EXPECT_LE(largestLcmsBlock.load(), size_t(ProfileBounds::maxTableBytes));
}

// The transforms kept for the profiles used last hold no copy of the
// profiles: ten photos with large profiles of their own leave no megabytes
// behind once their images are gone.
TEST(ColourConversionCache, KeepsNoProfileBytes)
{
    constexpr qsizetype profileSize = 3 << 20;
    const QByteArray plain = jpeg(picture(32, 32));
    QList<QByteArray> files;
    for (int i = 0; i < 10; ++i)
        files << withJpegProfile(plain, paddedProfile(profileSize, i + 1), 60);
    // One photo first, so that what the decoder sets up once is not counted.
    ASSERT_FALSE(decoded(withJpegProfile(plain, paddedProfile(profileSize, 99), 60)).isNull());
    const auto before = HeapInUse::bytes();
    if (!before)
        GTEST_SKIP() << "this allocator does not count the heap in use";
    for (const QByteArray& file : files) {
        const TempFile photo(file);
        const QImage image = ImageDecoder::read(photo.path, 100);
        ASSERT_FALSE(image.isNull());
        // Converted: the padded profile is Adobe RGB, not sRGB.
        EXPECT_NE(image, decoded(plain).convertToFormat(image.format()));
    }
    const qint64 kept = *HeapInUse::bytes() - *before;
    EXPECT_LT(kept, qint64(profileSize)) << "bytes kept: " << kept;
}

// A profile edited by hand keeps the ID it stated before: two profiles of
// one length stating one ID yet of other curves are two profiles, and a
// photo comes out the same whichever photo was converted before it.
TEST(ColourConversionCache, ProfilesStatingOneIdKeepTheirOwnColours)
{
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const QByteArray plain = jpeg(grey, 100);
    // Each case's pair states an ID of its own, so that nothing converted
    // before meets it.
    const auto stating = [](QByteArray icc, char id) {
        icc.replace(84, 16, QByteArray(16, id));
        return icc;
    };
    const struct {
        const char* name;
        double first, then;
    } cases[] = {{"curves 1.0, then 2.6", 1.0, 2.6}, {"curves 2.6, then 1.0", 2.6, 1.0}};
    char id = 'a';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray first = srgbPrimariesWithGamma(c.first), then = srgbPrimariesWithGamma(c.then);
        ASSERT_EQ(first.size(), then.size());
        const int alone = centreOf(decoded(withJpegProfile(plain, stating(then, id++))));
        const int before = centreOf(decoded(withJpegProfile(plain, stating(first, id))));
        const int after = centreOf(decoded(withJpegProfile(plain, stating(then, id++))));
        EXPECT_EQ(after, alone) << "after the other profile: " << after << ", alone: " << alone;
        EXPECT_NE(after, before);
        EXPECT_NEAR(after, centreOf(reference(decoded(plain), then)), 1);
    }
}

// A profile being read holds up only the photos that carry it: another
// photo converts through its own profile meanwhile.
TEST(ColourConversionCache, APhotoConvertsWhileAnotherProfileIsRead)
{
    hookLcmsMemory();
    const QByteArray plain = jpeg(picture(32, 32));
    // Set up once what the decoder and the colour library set up once, so
    // that the held thread holds nothing else.
    ASSERT_FALSE(decoded(withJpegProfile(plain, paddedProfile(4096, 301))).isNull());
    const QByteArray held = withJpegProfile(plain, paddedProfile(4096, 302));
    const QByteArray other = withJpegProfile(plain, paddedProfile(4096, 303));
    QImage heldImage;
    std::thread reading([&] {
        lcmsHold.arm(std::this_thread::get_id());
        heldImage = decoded(held);
    });
    const bool holding = lcmsHold.waitUntilHolding();
    const QImage otherImage = decoded(other);
    const bool convertedMeanwhile = lcmsHold.release();
    reading.join();
    ASSERT_TRUE(holding) << "the colour library was never asked";
    EXPECT_TRUE(convertedMeanwhile) << "the other photo waited for the profile being read";
    EXPECT_EQ(otherImage, heldImage); // both Adobe RGB, both converted
    EXPECT_NE(otherImage, decoded(plain));
}

// The colour space cameras state in EXIF, in either byte order, and data
// that lies about itself read as stating nothing.
TEST(ExifColours, ReadsTheCameraStatement)
{
    using Space = ExifColours::Space;
    QByteArray cyclic = exif({0xFFFF, "R03"});
    // The EXIF directory's pointer to its interoperability directory turned back to the first directory.
    const qsizetype pointer = cyclic.indexOf(QByteArray("\x05\xA0\x04\x00", 4));
    ASSERT_GT(pointer, 0);
    qToLittleEndian(quint32(8), cyclic.data() + pointer + 8);
    QByteArray beyond = exif({0, "R03", true});
    qToBigEndian(quint32(0x7FFFFFF0), beyond.data() + 4);

    const struct {
        const char* name;
        QByteArray tiff;
        Space space;
    } cases[] = {
        {"uncalibrated, R03", exif({0xFFFF, "R03"}), Space::adobeRgb},
        {"uncalibrated, R03, big-endian", exif({0xFFFF, "R03", true}), Space::adobeRgb},
        {"ColorSpace 2", exif({2, {}, true}), Space::adobeRgb},
        {"R03 without ColorSpace", exif({0, "R03"}), Space::adobeRgb},
        {"pointers typed IFD", exif({0xFFFF, "R03", false, 13}), Space::adobeRgb},
        {"ColorSpace 1", exif({1, {}}), Space::srgb},
        {"ColorSpace 1 outranks R03", exif({1, "R03"}), Space::srgb},
        {"uncalibrated, R98", exif({0xFFFF, "R98"}), Space::srgb},
        {"uncalibrated alone", exif({0xFFFF, {}}), Space::unstated},
        {"interoperability pointer back to the first directory", cyclic, Space::unstated},
        {"first directory beyond the data", beyond, Space::unstated},
        {"cut short", exif({0xFFFF, "R03"}).left(40), Space::unstated},
        {"no TIFF", QByteArray("Exif\0\0garbage", 13), Space::unstated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExifColours::of(c.tiff), c.space);
    }
}
