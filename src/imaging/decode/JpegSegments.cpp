#include "imaging/decode/JpegSegments.h"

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
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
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

} // namespace JpegSegments
