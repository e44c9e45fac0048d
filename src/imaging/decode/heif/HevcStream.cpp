#include "imaging/decode/heif/HevcStream.h"

#include "imaging/decode/heif/IsoBoxes.h"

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
    const auto lumaDepth = reader.exponentialGolomb(), chromaDepth = reader.exponentialGolomb(); // each less 8
    if (!lumaDepth || !chromaDepth || *lumaDepth > 8 || *chromaDepth > 8)
        return std::nullopt;
    sequence.bitDepth = 8 + int(std::max(*lumaDepth, *chromaDepth));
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

// Each NAL unit of `data`, each behind a big-endian length of
// `lengthBytes`, in order, while `visit` returns true; false when a length
// is cut short or runs past the end, or a unit is shorter than its 2-byte
// header.
template <typename Visit>
bool eachUnit(QByteArrayView data, int lengthBytes, Visit visit)
{
    for (qsizetype at = 0; at < data.size();) {
        const auto length = readUnsigned(data, at, lengthBytes);
        at += lengthBytes;
        if (!length || *length < 2 || *length > quint64(data.size() - at))
            return false;
        if (!visit(data.sliced(at, qsizetype(*length))))
            return true;
        at += qsizetype(*length);
    }
    return true;
}

int unitType(QByteArrayView unit)
{
    return (quint8(unit[0]) >> 1) & 0x3F;
}

// The slice types the decoder decodes (the reserved ones it passes over),
// and of them the IDR ones, which refer to no other picture.
bool isSlice(int type)
{
    return type <= 9 || (type >= 16 && type <= 21);
}

bool isIdr(int type)
{
    return type == 19 || type == 20;
}

// A picture that names references may have the decoder make up to this
// many (the most a reference picture set holds).
constexpr qint64 maxMadeUpReferences = 16;

// Counts and products stop here: far above any bound, and no product of
// two of them overflows.
constexpr qint64 countCap = qint64(1) << 24;

qint64 capped(qint64 value)
{
    return std::min(value, countCap);
}

} // namespace

namespace HevcStream {

qint64 Sequence::pictureBytes() const
{
    static const int halfPlanes[] = {2, 3, 4, 6}; // luma and chroma planes, in halves of the luma plane
    const qint64 sampleBytes = bitDepth > 8 ? 2 : 1;
    return qint64(coded.width()) * coded.height() * sampleBytes * halfPlanes[std::clamp(chromaFormat, 0, 3)] / 2;
}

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
            configuration.units.add(unit);
            if (!configuration.sequence && !configuration.units.sequences.isEmpty())
                configuration.sequence = configuration.units.sequences.first();
            at += 2 + qsizetype(*length);
        }
    }
    return configuration;
}

bool isWhole(QByteArrayView data, int lengthBytes)
{
    if (data.isEmpty() || lengthBytes < 1 || lengthBytes > 4)
        return false;
    bool whole = true;
    return eachUnit(data, lengthBytes,
                    [&whole](QByteArrayView unit) {
                        whole = !holdsForbiddenZeros(unit) && !endsAsCodedDataCannot(unit);
                        return whole;
                    })
           && whole;
}

void Units::add(QByteArrayView unit)
{
    if (unit.size() < 2)
        return;
    const int type = unitType(unit);
    if (type == sequenceParameterSet) {
        const auto read = unit.size() > 2 ? sequence(unit) : std::nullopt;
        if (read)
            sequences.append(*read);
        sequencesRead = sequencesRead && read;
    } else if (isSlice(type) && unit.size() > 2 && (quint8(unit[2]) & 0x80)) {
        // A slice's first bit (no 03 can come before it) says whether it
        // starts a picture.
        pictures = capped(pictures + 1);
        if (!isIdr(type))
            referring = capped(referring + 1);
    }
}

Decoding decoding(const Configuration& configuration, QByteArrayView data)
{
    Units units = configuration.units;
    eachUnit(data, 4, [&units](QByteArrayView unit) {
        units.add(unit);
        return true;
    });
    Decoding decoding;
    decoding.pictures = capped(units.pictures + units.referring * maxMadeUpReferences);
    if (!units.sequencesRead || units.sequences.isEmpty())
        return decoding;
    Sequence largest = units.sequences.first();
    for (const Sequence& sequence : std::as_const(units.sequences)) {
        largest.coded = largest.coded.expandedTo(sequence.coded);
        largest.shown = largest.shown.expandedTo(sequence.shown);
        largest.chromaFormat = std::max(largest.chromaFormat, sequence.chromaFormat);
        largest.bitDepth = std::max(largest.bitDepth, sequence.bitDepth);
    }
    decoding.largest = largest;
    return decoding;
}

qint64 Decoding::codedPixels() const
{
    return largest ? pictures * qint64(largest->coded.width()) * largest->coded.height() : 0;
}

qint64 Decoding::pictureBytes() const
{
    return largest ? pictures * largest->pictureBytes() : 0;
}

} // namespace HevcStream
