#include "imaging/decode/StoredSamples.h"

#include "imaging/decode/TiffTags.h"
#include "imaging/decode/JpegSegments.h"
#include "imaging/decode/PngChunks.h"
#include "imaging/decode/TiffFile.h"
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
std::optional<Samples> jpegSamples(QByteArrayView file)
{
    std::optional<Samples> samples;
    JpegSegments::eachBeforeData(file, [&samples](const JpegSegments::Segment& segment) {
        const uchar m = segment.marker;
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC)
            return true;
        // Precision, height and width come before the component count.
        if (segment.data.size() >= 6)
            samples = fromComponents(uchar(segment.data[5]));
        return false;
    });
    return samples;
}

std::optional<Samples> pngSamples(QByteArrayView file)
{
    switch (PngChunks::colourType(file).value_or(-1)) {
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
    const QByteArrayView bytes(data, size);
    if (startsWith(data, size, 0, "\xFF\xD8", 2))
        return jpegSamples(bytes);
    if (startsWith(data, size, 0, "\x89PNG\r\n\x1a\n", 8))
        return pngSamples(bytes);
    if (startsWith(data, size, 0, "RIFF", 4) && startsWith(data, size, 8, "WEBP", 4))
        return Samples::rgb;
    if (TiffTags::isTiff(bytes))
        return TiffReader::samples(TiffFile(file));
    return std::nullopt;
}

} // namespace StoredSamples
