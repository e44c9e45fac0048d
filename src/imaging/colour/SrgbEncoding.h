#pragma once

#include <QRgb>
#include <QtGlobal>

// The last step of every conversion of ours: linear sRGB clipped to its
// gamut (NaN as black) and given sRGB's curve, read from a table of the
// curve between its points (within a 16-bit step of the curve itself), to
// 16-bit samples; or on to 8 bits as Little CMS rounds 16-bit results,
// packed into opaque pixels. The two give the same colours: a pixel is
// what its 16-bit samples round to, bit for bit, however it is computed.
namespace SrgbEncoding {

// Linear sRGB (three planes of `count` values, unclipped) into interleaved
// 16-bit samples, 3 a pixel.
void toSamples16(const float* linear, quint16* out, int count);

// The same rounded to 8 bits, into opaque pixels.
void toPixels(const float* linear, QRgb* out, int count);

// A 16-bit sample rounded to 8 bits as Little CMS rounds it.
inline int level8(quint16 v)
{
    return int((quint32(v) * 65281u + 8388608u) >> 24);
}

} // namespace SrgbEncoding
