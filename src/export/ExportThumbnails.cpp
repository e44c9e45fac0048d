/*
 * Decodes the first `count` (4) written files into previews, each tagged with its index among the
 * files.
 */
#include "export/ExportThumbnails.h"

#include "imaging/decode/ImageDecoder.h"

namespace ExportThumbnails {

QList<Thumbnail> read(const QStringList& files, int maxPixel)
{
    QList<Thumbnail> thumbnails;
    // Stops at whichever ends first, the files or `count`.
    for (int i = 0; i < files.size() && i < count; ++i) {
        QImage image = ImageDecoder::read(files[i], maxPixel);
        if (!image.isNull())
            thumbnails.append({i, std::move(image)});
    }
    return thumbnails;
}

} // namespace ExportThumbnails
