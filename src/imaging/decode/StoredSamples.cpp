#include "imaging/decode/StoredSamples.h"

#include "imaging/decode/TiffReader.h"

#include <QByteArrayView>

namespace {

using ColourConversion::Samples;

bool startsWith(const uchar* data, qint64 size, qint64 at, const char* text, qint64 count)
{
    return at + count <= size && QByteArrayView(data + at, count) == QByteArrayView(text, count);
}

std::optional<Samples> fromComponents(int components)
{
    switch (components) {
    case 1:
        return Samples::grey;
    case 3:
        return Samples::rgb; // YCbCr or RGB
    case 4:
        return Samples::cmyk; // CMYK or YCCK
    default:
        return std::nullopt;
    }
}

// The component count of the first frame header (SOF0...SOF15 but DHT, JPG
// and DAC, which share the range).
std::optional<Samples> jpegSamples(const uchar* data, qint64 size)
{
    qint64 at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return std::nullopt;
        const uchar marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt; // image data before any frame header
        const qint64 length = (qint64(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return length >= 8 ? fromComponents(data[at + 9]) : std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// IHDR, the first chunk, holds the colour type at byte 25 of the file.
std::optional<Samples> pngSamples(const uchar* data, qint64 size)
{
    constexpr qint64 colourType = 8 + 8 + 9;
    if (size <= colourType || !startsWith(data, size, 12, "IHDR", 4))
        return std::nullopt;
    switch (data[colourType]) {
    case 0: // grey
    case 4: // grey and alpha
        return Samples::grey;
    case 2: // RGB
    case 3: // palette entries are RGB
    case 6: // RGB and alpha
        return Samples::rgb;
    default:
        return std::nullopt;
    }
}

} // namespace

namespace StoredSamples {

std::optional<ColourConversion::Samples> of(const RegularFile& file)
{
    const auto mapping = file.map();
    if (!mapping)
        return std::nullopt;
    const uchar* data = mapping->data();
    const qint64 size = mapping->size();
    if (startsWith(data, size, 0, "\xFF\xD8", 2))
        return jpegSamples(data, size);
    if (startsWith(data, size, 0, "\x89PNG\r\n\x1a\n", 8))
        return pngSamples(data, size);
    if (startsWith(data, size, 0, "RIFF", 4) && startsWith(data, size, 8, "WEBP", 4))
        return Samples::rgb;
    if (startsWith(data, size, 0, "II*\0", 4) || startsWith(data, size, 0, "MM\0*", 4))
        return TiffReader::samples(file);
    return std::nullopt;
}

} // namespace StoredSamples
