#include "imaging/decode/HevcStream.h"

#include "imaging/decode/IsoBoxes.h"

#include <QByteArray>

#include <algorithm>

namespace {

using IsoBoxes::readUnsigned;

constexpr int sequenceParameterSet = 33; // its NAL unit type

// Coded data never ends in this many bytes of FF: the arithmetic coder's
// last 63 bits before the stop bit would all be ones, a chance of one in
// 2^63 for the near-random bits it writes.
constexpr qsizetype maxTrailingFF = 8;

// The bits of a NAL unit's payload (emulation prevention bytes removed),
// read from the most significant; reads past the end fail.
class BitReader {
public:
    explicit BitReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

    std::optional<quint32> bits(int count)
    {
        if (count > 32 || at_ + count > qint64(bytes_.size()) * 8)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value = (value << 1) | ((quint8(bytes_[qsizetype(at_ / 8)]) >> (7 - at_ % 8)) & 1);
        return value;
    }

    bool skip(int count)
    {
        at_ += count;
        return at_ <= qint64(bytes_.size()) * 8;
    }

    // An unsigned Exp-Golomb code; values past 32 bits are malformed here.
    std::optional<quint32> exponentialGolomb()
    {
        int zeros = 0;
        for (;;) {
            const auto bit = bits(1);
            if (!bit)
                return std::nullopt;
            if (*bit)
                break;
            if (++zeros > 31)
                return std::nullopt;
        }
        const auto rest = bits(zeros);
        return rest ? std::optional(quint32((quint64(1) << zeros) - 1 + *rest)) : std::nullopt;
    }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

// The payload of a NAL unit without its 2-byte header and with the 03
// bytes that keep 00 00 0x out of it removed.
QByteArray payload(QByteArrayView unit)
{
    QByteArray out;
    out.reserve(unit.size());
    int zeros = 0;
    for (qsizetype i = 2; i < unit.size(); ++i) {
        const char byte = unit[i];
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.append(byte);
    }
    return out;
}

// The profile, tier and level of a sequence parameter set: only skipped.
bool skipProfileTierLevel(BitReader& reader, int subLayers)
{
    if (!reader.skip(96)) // the general profile (88 bits) and level (8)
        return false;
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        const auto flags = reader.bits(2);
        if (!flags)
            return false;
        profilePresent[i] = *flags & 2;
        levelPresent[i] = *flags & 1;
    }
    if (subLayers > 0 && !reader.skip(2 * (8 - subLayers)))
        return false;
    for (int i = 0; i < subLayers; ++i)
        if (!reader.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0)))
            return false;
    return true;
}

std::optional<HevcStream::Sequence> sequence(QByteArrayView unit)
{
    BitReader reader(payload(unit));
    const auto head = reader.bits(8); // parameter set ids (4), sub-layers (3), nesting (1)
    if (!head || !skipProfileTierLevel(reader, int(*head >> 1) & 7))
        return std::nullopt;
    HevcStream::Sequence sequence;
    const auto id = reader.exponentialGolomb();
    const auto chroma = reader.exponentialGolomb();
    if (!id || !chroma || *chroma > 3)
        return std::nullopt;
    sequence.chromaFormat = int(*chroma);
    if (sequence.chromaFormat == 3) {
        const auto separatePlanes = reader.bits(1);
        if (!separatePlanes)
            return std::nullopt;
    }
    const auto width = reader.exponentialGolomb(), height = reader.exponentialGolomb();
    const auto window = reader.bits(1);
    if (!width || !height || !window || *width == 0 || *height == 0 || *width > 65535 || *height > 65535)
        return std::nullopt;
    sequence.coded = sequence.shown = QSize(int(*width), int(*height));
    if (*window) {
        // Offsets count chroma samples: two luma samples across where chroma is halved.
        const int unitX = sequence.chromaFormat == 1 || sequence.chromaFormat == 2 ? 2 : 1;
        const int unitY = sequence.chromaFormat == 1 ? 2 : 1;
        quint32 offsets[4] = {}; // left, right, top, bottom
        for (quint32& offset : offsets) {
            const auto value = reader.exponentialGolomb();
            if (!value || *value > 65535)
                return std::nullopt;
            offset = *value;
        }
        sequence.shown = QSize(int(*width) - unitX * int(offsets[0] + offsets[1]),
                               int(*height) - unitY * int(offsets[2] + offsets[3]));
        if (sequence.shown.isEmpty())
            return std::nullopt;
    }
    return sequence;
}

// Whether a NAL unit holds 00 00 00, 00 00 01 or 00 00 02 anywhere.
bool holdsForbiddenZeros(QByteArrayView unit)
{
    static const char twoZeros[2] = {0, 0};
    for (qsizetype at = unit.indexOf(QByteArrayView(twoZeros, 2)); at >= 0;
         at = unit.indexOf(QByteArrayView(twoZeros, 2), at + 1)) {
        if (at + 2 < unit.size() && quint8(unit[at + 2]) <= 2)
            return true;
    }
    return false;
}

bool endsAsCodedDataCannot(QByteArrayView unit)
{
    if (unit.back() == 0)
        return true;
    const qsizetype tail = std::min(unit.size(), maxTrailingFF);
    return tail == maxTrailingFF
           && std::all_of(unit.end() - tail, unit.end(), [](char c) { return quint8(c) == 0xFF; });
}

} // namespace

namespace HevcStream {

std::optional<Configuration> configuration(QByteArrayView hvcC)
{
    const auto lengthSize = readUnsigned(hvcC, 21, 1);
    const auto arrays = readUnsigned(hvcC, 22, 1);
    if (!lengthSize || !arrays)
        return std::nullopt;
    Configuration configuration;
    configuration.lengthBytes = int(*lengthSize & 3) + 1;
    qsizetype at = 23;
    for (quint64 array = 0; array < *arrays; ++array) {
        const auto type = readUnsigned(hvcC, at, 1);
        const auto count = readUnsigned(hvcC, at + 1, 2);
        if (!type || !count)
            return std::nullopt;
        at += 3;
        for (quint64 i = 0; i < *count; ++i) {
            const auto length = readUnsigned(hvcC, at, 2);
            if (!length || *length > quint64(hvcC.size() - at - 2))
                return std::nullopt;
            const QByteArrayView unit = hvcC.sliced(at + 2, qsizetype(*length));
            if ((*type & 0x3F) == sequenceParameterSet && !configuration.sequence && unit.size() > 2)
                configuration.sequence = sequence(unit);
            at += 2 + qsizetype(*length);
        }
    }
    return configuration;
}

bool isWhole(QByteArrayView data, int lengthBytes)
{
    if (data.isEmpty() || lengthBytes < 1 || lengthBytes > 4)
        return false;
    for (qsizetype at = 0; at < data.size();) {
        const auto length = readUnsigned(data, at, lengthBytes);
        at += lengthBytes;
        // A unit has at least its 2-byte header.
        if (!length || *length < 2 || *length > quint64(data.size() - at))
            return false;
        const QByteArrayView unit = data.sliced(at, qsizetype(*length));
        if (holdsForbiddenZeros(unit) || endsAsCodedDataCannot(unit))
            return false;
        at += qsizetype(*length);
    }
    return true;
}

} // namespace HevcStream
