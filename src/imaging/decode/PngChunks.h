#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>

// What a PNG states ahead of its pixels, read from its bytes.
namespace PngChunks {

// Whether a chunk of one of `types` comes before the image data (IDAT).
// Reads only within `png`: a length that runs past the end ends the walk.
inline bool anyBeforeData(QByteArrayView png, std::initializer_list<QByteArrayView> types)
{
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const QByteArrayView type = png.sliced(at + 4, 4);
        if (type == QByteArrayView("IDAT"))
            return false;
        if (std::find(types.begin(), types.end(), type) != types.end())
            return true;
        at += 12 + qsizetype(qFromBigEndian<quint32>(png.data() + at));
    }
    return false;
}

} // namespace PngChunks
