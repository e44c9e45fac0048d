#pragma once

#include <QImage>
#include <QList>
#include <QStringList>

// Previews of the first files an export wrote, for its success screen.
namespace ExportThumbnails {

inline constexpr int count = 4;

// One preview, with the index of its file among the written files.
struct Thumbnail {
    int fileIndex = 0;
    QImage image;
};

// Decodes the first `count` files at most `maxPixel` on the long edge,
// upright; a file that cannot be read is left out, the others keep their
// own indices. Runs wherever it is called: callers queue it on the pipeline.
QList<Thumbnail> read(const QStringList& files, int maxPixel);

} // namespace ExportThumbnails
