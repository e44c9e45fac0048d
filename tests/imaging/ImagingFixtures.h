#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// Small image files for the imaging tests, made at test time.
namespace ImagingFixtures {

using ExifTags = QList<QPair<const char*, QString>>;

// A raw (stored) image: grey, with a red block in its top-left corner, so
// that a test can see where the orientation moved it.
QImage markedImage(int width, int height);

// Gradients with per-pixel noise: compresses like a photograph.
QImage noisyImage(int width, int height);

QByteArray encode(const QImage& image, const char* format, int quality = 90);

// Writes `tags` into the metadata of the file at `path` through exiv2
// (values as exiv2 reads them: "1/250", "18/10", "200", text).
void writeExif(const QString& path, const ExifTags& tags);

// Writes `stored` as a JPEG at `path` with the EXIF orientation
// `orientation` and returns it as Qt's own reader turns it upright: a
// reference independent of our decoders.
QImage writeTurnedJpeg(const QString& path, const QImage& stored, int orientation);

// TIFF-structured EXIF data holding `tags`.
QByteArray exifTiffData(const ExifTags& tags);

// Encodes `image` as HEIC stored with the container orientation `orientation`
// (1...8) and an EXIF block holding `exif`. False when no HEVC encoder exists.
bool writeHeic(const QString& path, const QImage& image, int orientation, const ExifTags& exif);

// Expects `call` to throw PipelineError::unreadable.
void expectUnreadable(const std::function<void()>& call);

// Whether the red marker of markedImage is near `corner` of `image`.
bool redNear(const QImage& image, QPoint corner);

} // namespace ImagingFixtures
