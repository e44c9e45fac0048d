#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reads image files into upright, downsampled images: JPEG, PNG, WebP, TIFF
// and the other formats Qt reads, plus HEIC/HEIF through libheif. Formats are
// recognised by content, not by name.
namespace ImageDecoder {

// The upright pixel size (orientation applied) from the file's header,
// without decoding pixels; nothing when the file is not a readable image or
// declares an unacceptable size.
std::optional<QSize> uprightSize(const QString& path);

// The image at `path`, upright, its longer side at most `maxPixel` (never
// enlarged), as Format_RGB32 or Format_ARGB32_Premultiplied; null when the
// file cannot be decoded.
QImage read(const QString& path, int maxPixel);

} // namespace ImageDecoder
