#include "imaging/decode/jpeg/JpegSegments.h"

#include <cstring>

namespace {

bool isRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Where the image data starting at `at` ends: the next marker that is not a
// restart marker, past stuffed zeros and fill bytes; the file's size if none.
qsizetype endOfImageData(QByteArrayView jpeg, qsizetype at)
{
    while (at + 1 < jpeg.size()) {
        const void* ff = std::memchr(jpeg.data() + at, 0xFF, size_t(jpeg.size() - 1 - at));
        if (!ff)
            break;
        at = static_cast<const char*>(ff) - jpeg.data();
        const uchar next = uchar(jpeg[at + 1]);
        if (next != 0x00 && next != 0xFF && !isRestart(next))
            return at;
        ++at;
    }
    return jpeg.size();
}

// What libjpeg's marker reader does with a marker ahead of the first scan.
enum class Kind {
    scan,          // SOS: the image data starts
    end,           // EOI: no picture
    parameterless, // RSTn and TEM: no length, nothing to read
    segment,       // a frame or table segment, read to its exact length (libjpeg refuses one under 2)
    skippable,     // APPn, COM and DNL, skipped by their length (none when under 2)
    refused,       // a second SOI, JPG, and the reserved markers
};

Kind kindOf(uchar marker)
{
    if (marker == 0xDA)
        return Kind::scan;
    if (marker == 0xD9)
        return Kind::end;
    if (marker == 0x01 || isRestart(marker))
        return Kind::parameterless;
    if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) || marker == 0xDB || marker == 0xDD)
        return Kind::segment; // SOFn, DHT, DAC, DQT, DRI
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC)
        return Kind::skippable;
    return Kind::refused;
}

// Where the next marker's code (the byte after its 0xFF) stands from `at`,
// found as libjpeg's next_marker finds it: bytes up to an 0xFF passed over,
// then fill bytes (more 0xFF), and an 0xFF 0x00 pair (a stuffed zero) passed
// over as well. -1 when the file ends first.
qsizetype nextMarker(QByteArrayView jpeg, qsizetype at)
{
    for (;;) {
        while (at < jpeg.size() && uchar(jpeg[at]) != 0xFF)
            ++at;
        while (at < jpeg.size() && uchar(jpeg[at]) == 0xFF)
            ++at;
        if (at >= jpeg.size())
            return -1;
        if (jpeg[at] != 0)
            return at;
        ++at;
    }
}

} // namespace

namespace JpegSegments {

Walk eachBeforeData(QByteArrayView jpeg, const std::function<void(const Segment&)>& visit)
{
    qsizetype at = 2; // after SOI
    for (;;) {
        const qsizetype code = nextMarker(jpeg, at);
        if (code < 0)
            return Walk::noScan;
        const uchar marker = uchar(jpeg[code]);
        at = code + 1;
        switch (kindOf(marker)) {
        case Kind::scan:
            return Walk::reachedScan;
        case Kind::end:
            return Walk::noScan;
        case Kind::refused:
            return Walk::refused;
        case Kind::parameterless:
            continue;
        case Kind::segment:
        case Kind::skippable:
            break;
        }
        if (jpeg.size() - at < 2)
            return Walk::noScan;
        const qsizetype length = (qsizetype(uchar(jpeg[at])) << 8) | uchar(jpeg[at + 1]);
        if (length < 2) {
            if (kindOf(marker) != Kind::skippable)
                return Walk::refused;
            at += 2; // libjpeg skips nothing more
            continue;
        }
        if (length > jpeg.size() - at)
            return Walk::noScan;
        visit({marker, jpeg.sliced(at + 2, length - 2)});
        at += length;
    }
}

ImageData imageData(QByteArrayView jpeg, int maxScans)
{
    ImageData data;
    qsizetype at = 2; // after SOI
    for (;;) {
        const qsizetype code = nextMarker(jpeg, at);
        if (code < 0)
            break;
        const uchar marker = uchar(jpeg[code]);
        at = code + 1;
        if (marker == 0xD9)
            break;
        if (kindOf(marker) == Kind::parameterless)
            continue;
        if (jpeg.size() - at < 2)
            break;
        const qsizetype length = (qsizetype(uchar(jpeg[at])) << 8) | uchar(jpeg[at + 1]);
        if (length < 2 || length > jpeg.size() - at)
            break;
        if (marker == 0xDA) {
            data.scans.append(jpeg.sliced(at + 2, length - 2));
            data.afterLastScan.clear();
            if (data.scans.size() > maxScans)
                break;
            at = endOfImageData(jpeg, at + length);
        } else {
            if (!data.scans.isEmpty())
                data.afterLastScan.append(marker);
            at += length;
        }
    }
    return data;
}

} // namespace JpegSegments
