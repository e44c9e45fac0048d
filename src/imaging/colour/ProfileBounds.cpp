#include "imaging/colour/ProfileBounds.h"

#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// Grids beyond this are refused whatever they hold, which also keeps the
// products below from overflowing.
constexpr qint64 beyondAny = ProfileBounds::maxTableBytes + 1;

class Icc {
public:
    explicit Icc(QByteArrayView bytes) : bytes_(bytes) {}
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && count <= bytes_.size() && at <= bytes_.size() - count; }
    std::optional<quint32> u8(qint64 at) const { return has(at, 1) ? std::optional<quint32>(uchar(bytes_[at])) : std::nullopt; }
    std::optional<quint32> u16(qint64 at) const
    {
        return has(at, 2) ? std::optional<quint32>(qFromBigEndian<quint16>(bytes_.data() + at)) : std::nullopt;
    }
    std::optional<quint32> u32(qint64 at) const
    {
        return has(at, 4) ? std::optional<quint32>(qFromBigEndian<quint32>(bytes_.data() + at)) : std::nullopt;
    }
    QByteArrayView type(qint64 at) const { return has(at, 4) ? bytes_.sliced(at, 4) : QByteArrayView(); }

private:
    QByteArrayView bytes_;
};

// Bytes of a grid of `points(i)` points along each of `inputs` axes, each
// point `outputs` values of `valueBytes`; nothing when a field is missing.
template <typename Points>
std::optional<qint64> gridBytes(std::optional<quint32> inputs, std::optional<quint32> outputs, qint64 valueBytes,
                                const Points& points)
{
    if (!inputs || !outputs)
        return std::nullopt;
    qint64 bytes = qint64(*outputs) * valueBytes;
    for (quint32 i = 0; i < *inputs && bytes <= beyondAny; ++i) {
        const std::optional<quint32> n = points(i);
        if (!n)
            return std::nullopt;
        bytes *= *n;
    }
    return std::min(bytes, beyondAny);
}

// Little CMS keeps the grids of lut8, lut16, lutAtoB and lutBtoA tags as 16-bit
// values, whatever their stored precision, and those of multiProcess tags as floats.
constexpr qint64 lutValue = 2, floatValue = 4;

// lut8 and lut16: one grid size for every input axis.
std::optional<qint64> lutGrid(const Icc& icc, qint64 tag)
{
    const auto points = icc.u8(tag + 10);
    return gridBytes(icc.u8(tag + 8), icc.u8(tag + 9), lutValue, [&](quint32) { return points; });
}

// lutAtoB and lutBtoA: the grid (when any) at an offset of its own, one
// size an axis.
std::optional<qint64> lutABGrid(const Icc& icc, qint64 tag)
{
    const auto offset = icc.u32(tag + 24);
    if (!offset)
        return std::nullopt;
    if (*offset == 0)
        return 0;
    const qint64 grid = tag + *offset;
    return gridBytes(icc.u8(tag + 8), icc.u8(tag + 9), lutValue, [&](quint32 i) { return icc.u8(grid + i); });
}

// multiProcess: elements listed by offset; 'clut' elements hold a float grid.
std::optional<qint64> multiProcessGrid(const Icc& icc, qint64 tag)
{
    const auto elements = icc.u32(tag + 12);
    if (!elements)
        return std::nullopt;
    qint64 largest = 0;
    for (quint32 e = 0; e < *elements && icc.has(tag + 16 + 8 * qint64(e), 8); ++e) {
        const qint64 element = tag + *icc.u32(tag + 16 + 8 * qint64(e));
        if (icc.type(element) != QByteArrayView("clut"))
            continue;
        const auto bytes = gridBytes(icc.u16(element + 8), icc.u16(element + 10), floatValue,
                                     [&](quint32 i) { return icc.u8(element + 12 + i); });
        largest = std::max(largest, bytes.value_or(0));
    }
    return largest;
}

std::optional<qint64> tableBytes(const Icc& icc, qint64 tag)
{
    const QByteArrayView type = icc.type(tag);
    if (type == QByteArrayView("mft1") || type == QByteArrayView("mft2"))
        return lutGrid(icc, tag);
    if (type == QByteArrayView("mAB ") || type == QByteArrayView("mBA "))
        return lutABGrid(icc, tag);
    if (type == QByteArrayView("mpet"))
        return multiProcessGrid(icc, tag);
    return 0;
}

} // namespace

namespace ProfileBounds {

qint64 largestTable(QByteArrayView bytes)
{
    constexpr qint64 header = 128, entry = 12;
    const Icc icc(bytes);
    const auto count = icc.u32(header);
    if (!count)
        return 0;
    qint64 largest = 0;
    for (qint64 i = 0; i < *count && icc.has(header + 4 + entry * i, entry); ++i) {
        const auto offset = icc.u32(header + 4 + entry * i + 4);
        // A field that lies outside the data reads as nothing here, as it
        // will to the colour library, which then refuses the tag.
        largest = std::max(largest, tableBytes(icc, qint64(*offset)).value_or(0));
    }
    return largest;
}

bool isAcceptable(QByteArrayView icc)
{
    return largestTable(icc) <= maxTableBytes;
}

} // namespace ProfileBounds
