#include "imaging/colour/ProfileBounds.h"

#include <QtEndian>

#include <lcms2_plugin.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

// The channel bound is the colour library's own: its grids take no more
// input axes, and its pixel formats no more channels.
static_assert(ProfileBounds::maxChannels == MAX_INPUT_DIMENSIONS && ProfileBounds::maxChannels < cmsMAXCHANNELS);

namespace {

using ProfileBounds::maxChannels;

// Grids beyond this are refused whatever they hold, which also keeps the
// products below from overflowing.
constexpr qint64 beyondAny = ProfileBounds::maxTableBytes + 1;

// Where the tag table starts (its count, then its entries) and what an entry takes.
constexpr qint64 tagTable = 128, tagEntry = 12;

class Icc {
public:
    explicit Icc(QByteArrayView bytes) : bytes_(bytes) {}
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && count <= bytes_.size() && at <= bytes_.size() - count; }
    std::optional<quint32> u8(qint64 at) const { return has(at, 1) ? std::optional<quint32>(uchar(bytes_[at])) : std::nullopt; }
    std::optional<quint32> u32(qint64 at) const
    {
        return has(at, 4) ? std::optional<quint32>(qFromBigEndian<quint32>(bytes_.data() + at)) : std::nullopt;
    }
    QByteArrayView type(qint64 at) const { return has(at, 4) ? bytes_.sliced(at, 4) : QByteArrayView(); }

private:
    QByteArrayView bytes_;
};

QByteArrayView signatureOf(const Icc& icc, quint32 entry)
{
    return icc.type(tagTable + 4 + tagEntry * entry);
}

// Whether `signature` is `prefix` followed by a digit from 0 to `last`.
bool isNumbered(QByteArrayView signature, const char* prefix, char last)
{
    return signature.size() == 4 && signature.startsWith(prefix) && signature[3] >= '0' && signature[3] <= last;
}

// The floating-point element tags: Little CMS prefers them to every other
// table, and walks each element they list on its own.
bool isFloatTag(QByteArrayView signature)
{
    return isNumbered(signature, "D2B", '3') || isNumbered(signature, "B2D", '3');
}

// The channels of a colour space a photo's profile describes (grey, RGB,
// CMYK) or connects to (XYZ, Lab); nothing for any other.
std::optional<quint32> channelsOf(QByteArrayView space)
{
    if (space == QByteArrayView("GRAY"))
        return 1;
    if (space == QByteArrayView("CMYK"))
        return 4;
    if (space == QByteArrayView("RGB ") || space == QByteArrayView("XYZ ") || space == QByteArrayView("Lab "))
        return 3;
    return std::nullopt;
}

// A table's channels and the bytes its grid takes once read; a tag of
// another type is no table and takes nothing.
struct Table {
    bool isTable = false;
    quint32 inputs = 0, outputs = 0;
    qint64 gridBytes = 0;
};

// What a tag of this signature converts between, as channel counts; nothing
// for the tags no conversion reads, whose tables are only measured.
struct Join {
    std::optional<quint32> inputs, outputs;
    bool joins(const Table& table) const { return inputs == table.inputs && outputs == table.outputs; }
};
std::optional<Join> joinOf(const Icc& icc, QByteArrayView signature)
{
    constexpr qint64 spaceField = 16, pcsField = 20;
    const std::optional<quint32> device = channelsOf(icc.type(spaceField));
    const QByteArrayView pcsSpace = icc.type(pcsField);
    const bool connects = pcsSpace == QByteArrayView("XYZ ") || pcsSpace == QByteArrayView("Lab ");
    const std::optional<quint32> pcs = connects ? std::optional<quint32>(3) : std::nullopt;
    if (isNumbered(signature, "A2B", '2'))
        return Join{device, pcs};
    if (isNumbered(signature, "B2A", '2'))
        return Join{pcs, device};
    if (isNumbered(signature, "pre", '2'))
        return Join{pcs, pcs};
    if (signature == QByteArrayView("gamt"))
        return Join{pcs, 1};
    return std::nullopt;
}

// Whether a table's channel counts are there and within the library's.
bool withinChannels(std::optional<quint32> inputs, std::optional<quint32> outputs)
{
    return inputs && outputs && *inputs <= maxChannels && *outputs <= maxChannels;
}

// Bytes of a grid of `points(i)` points along each of `inputs` axes (at most
// `maxChannels`), each point `outputs` values.
template <typename Points>
qint64 gridBytes(quint32 inputs, quint32 outputs, const Points& points)
{
    // Little CMS keeps every grid of these tags as 16-bit values, whatever
    // their stored precision.
    constexpr qint64 valueBytes = 2;
    qint64 bytes = qint64(outputs) * valueBytes;
    for (quint32 i = 0; i < inputs && bytes <= beyondAny; ++i)
        bytes *= points(i);
    return std::min(bytes, beyondAny);
}

// In the functions below, nothing means the profile is refused: it states a
// count beyond the library's bounds, or more than its bytes hold.

// lut8 and lut16: one grid size for every input axis.
std::optional<Table> lutTable(const Icc& icc, qint64 tag)
{
    const auto inputs = icc.u8(tag + 8), outputs = icc.u8(tag + 9), points = icc.u8(tag + 10);
    if (!withinChannels(inputs, outputs) || !points)
        return std::nullopt;
    return Table{true, *inputs, *outputs, gridBytes(*inputs, *outputs, [&](quint32) { return *points; })};
}

// lutAtoB and lutBtoA: the grid (when any) at an offset of its own, one
// size an axis.
std::optional<Table> lutABTable(const Icc& icc, qint64 tag)
{
    const auto inputs = icc.u8(tag + 8), outputs = icc.u8(tag + 9), offset = icc.u32(tag + 24);
    if (!withinChannels(inputs, outputs) || !offset)
        return std::nullopt;
    if (*offset == 0)
        return Table{true, *inputs, *outputs, 0};
    const qint64 grid = tag + *offset;
    if (!icc.has(grid, *inputs))
        return std::nullopt;
    return Table{true, *inputs, *outputs, gridBytes(*inputs, *outputs, [&](quint32 i) { return *icc.u8(grid + i); })};
}

// One reading of a profile's tag table. Entries may all name one tag: each
// distinct tag is measured once, and what each entry makes of it (the
// colour spaces its signature joins) is checked against that measure.
class Reading {
public:
    explicit Reading(QByteArrayView bytes) : icc_(bytes) {}

    ProfileBounds::Survey run()
    {
        const auto count = icc_.u32(tagTable);
        if (!count)
            return {0, 0};
        if (*count > ProfileBounds::maxTags || !icc_.has(tagTable + 4, tagEntry * *count))
            return {std::nullopt, 0};
        qint64 largest = 0;
        for (quint32 i = 0; i < *count; ++i) {
            const QByteArrayView signature = signatureOf(icc_, i);
            if (isFloatTag(signature))
                continue;
            // A tag that lies outside the data reads as nothing here, as it
            // will to the colour library, which then refuses the tag.
            const std::optional<Table>* table = tableAt(*icc_.u32(tagTable + 4 + tagEntry * i + 4));
            if (!table->has_value())
                return {std::nullopt, measured_};
            const std::optional<Join> join = joinOf(icc_, signature);
            if ((*table)->isTable && join && !join->joins(**table))
                return {std::nullopt, measured_};
            largest = std::max(largest, (*table)->gridBytes);
        }
        return {largest, measured_};
    }

private:
    // The table at `tag`, measured the first time it is named.
    const std::optional<Table>* tableAt(qint64 tag)
    {
        const auto found = tables_.find(tag);
        if (found != tables_.end())
            return &found->second;
        ++measured_;
        return &tables_.emplace(tag, measure(tag)).first->second;
    }

    std::optional<Table> measure(qint64 tag) const
    {
        const QByteArrayView type = icc_.type(tag);
        if (type == QByteArrayView("mft1") || type == QByteArrayView("mft2"))
            return lutTable(icc_, tag);
        if (type == QByteArrayView("mAB ") || type == QByteArrayView("mBA "))
            return lutABTable(icc_, tag);
        return Table{};
    }

    Icc icc_;
    std::unordered_map<qint64, std::optional<Table>> tables_;
    qint64 measured_ = 0;
};

} // namespace

namespace ProfileBounds {

Survey survey(QByteArrayView icc)
{
    return Reading(icc).run();
}

bool isAcceptable(QByteArrayView icc)
{
    const std::optional<qint64> largest = survey(icc).largestTable;
    return largest && *largest <= maxTableBytes;
}

std::optional<QByteArray> forColourLibrary(const QByteArray& icc)
{
    const Icc reading(icc);
    const std::optional<quint32> count = reading.u32(tagTable);
    if (!count)
        return icc;
    if (*count > maxTags || !reading.has(tagTable + 4, tagEntry * *count))
        return std::nullopt;
    // The library drops an entry reaching past the profile's stated size or
    // its bytes, whichever ends first.
    const quint64 end = std::min<quint64>(*reading.u32(0), quint64(icc.size()));
    // The entries kept, in their order. One naming the offset of one before
    // it states that one's size too: the library then takes both for one tag
    // and reads it once, where it would read it again for another size. An
    // entry the library drops states no size for the others.
    QByteArray table;
    std::unordered_map<quint32, quint32> sizes;
    for (quint32 i = 0; i < *count; ++i) {
        const qint64 entry = tagTable + 4 + tagEntry * i;
        if (isFloatTag(signatureOf(reading, i)))
            continue;
        table += icc.sliced(entry, tagEntry);
        const quint32 offset = *reading.u32(entry + 4), size = *reading.u32(entry + 8);
        if (quint64(offset) + size <= end)
            qToBigEndian(sizes.try_emplace(offset, size).first->second, table.data() + table.size() - 4);
    }
    const quint32 kept = quint32(table.size() / tagEntry);
    table.resize(tagEntry * *count, '\0');
    QByteArray shaped = icc;
    if (QByteArrayView(table) != QByteArrayView(icc).sliced(tagTable + 4, table.size())) {
        shaped.replace(tagTable + 4, table.size(), table);
        qToBigEndian(kept, shaped.data() + tagTable);
    }
    // Checked as the library will read it: taking entries out moves the
    // others, and a tag may lie inside the tag table itself.
    if (!isAcceptable(shaped))
        return std::nullopt;
    return shaped;
}

} // namespace ProfileBounds
