#include "imaging/decode/JpegSegments.h"

namespace {

bool isRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Where the image data starting at `at` ends: the next marker that is not a
// restart marker, past stuffed zeros and fill bytes; the file's size if none.
qsizetype endOfImageData(QByteArrayView jpeg, qsizetype at)
{
    for (; at + 1 < jpeg.size(); ++at) {
        if (uchar(jpeg[at]) != 0xFF)
            continue;
        const uchar next = uchar(jpeg[at + 1]);
        if (next != 0x00 && next != 0xFF && !isRestart(next))
            return at;
    }
    return jpeg.size();
}

} // namespace

namespace JpegSegments {

bool eachBeforeData(QByteArrayView jpeg, const std::function<bool(const Segment&)>& visit)
{
    qsizetype at = 2; // after SOI
    while (at <= jpeg.size() - 4) {
        if (uchar(jpeg[at]) != 0xFF)
            return false;
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the image data starts: headers are over
            return true;
        if (marker == 0x01 || isRestart(marker)) { // markers without a length
            at += 2;
            continue;
        }
        const qsizetype length = (qsizetype(uchar(jpeg[at + 2])) << 8) | uchar(jpeg[at + 3]);
        if (length < 2 || length - 2 > jpeg.size() - at - 4)
            return true;
        if (!visit({marker, jpeg.sliced(at + 4, length - 2)}))
            return true;
        at += 2 + length;
    }
    return true;
}

QList<uchar> afterLastScan(QByteArrayView jpeg)
{
    QList<uchar> after;
    qsizetype at = 2; // after SOI
    bool scanned = false;
    while (at + 1 < jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF) // bytes out of place: look for the next marker
            at = endOfImageData(jpeg, at);
        if (at + 1 >= jpeg.size())
            break;
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x01 || isRestart(marker)) {
            at += 2;
            continue;
        }
        if (at + 4 > jpeg.size())
            break;
        const qsizetype length = (qsizetype(uchar(jpeg[at + 2])) << 8) | uchar(jpeg[at + 3]);
        if (length < 2)
            break;
        if (marker == 0xDA) {
            scanned = true;
            after.clear();
            at = endOfImageData(jpeg, at + 2 + length);
        } else {
            if (scanned)
                after.append(marker);
            at += 2 + length;
        }
    }
    return after;
}

} // namespace JpegSegments
