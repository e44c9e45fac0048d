#pragma once

#include "fixtures/ByteOrder.h"
#include "fixtures/ColourReference.h"
#include "fixtures/JpegWriter.h"
#include "fixtures/LibtiffWriter.h"
#include "fixtures/PngWriter.h"
#include "fixtures/ProfileFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Photos tagged with colour profiles, made at test time, and the reference
// conversion they must come out as, computed straight through Little CMS
// (ColourReference).
namespace ColourFixtures {

// Profiles, Little CMS's conversions, numbers and TIFFs, from the fixture library.
using ProfileFixtures::adobeRgb;
using ProfileFixtures::cmyk;
using ProfileFixtures::displayP3;
using ProfileFixtures::dotGainGrey;
using ProfileFixtures::grey;
using ProfileFixtures::padded;
using ProfileFixtures::raisedBlackGrey;
using ProfileFixtures::srgbPrimariesWithGamma;

using ColourReference::cmykReference;
using ColourReference::greyReference;
using ColourReference::labReference;
using ColourReference::reference;

using ByteOrder::be32;
using JpegWriter::libjpegWritten;
using PngWriter::iccpData;

using LibtiffWriter::cmykTiff;
using LibtiffWriter::greyTiff;
using LibtiffWriter::rgbTiff;
using LibtiffWriter::storedAt;
using LibtiffWriter::TiffLayout;

// Saturated patches, skin-like tones and a grey ramp: colours a profile
// moves far, so a missing conversion cannot hide in noise.
QImage picture(int width, int height);

// CMYK samples varied over the whole range of each ink; the same in 16-bit
// samples whose steps fall between 8-bit levels; 8-bit samples widened to
// 16 bits (v * 257).
QImage cmykSamples(int side);
QImage cmykSamples16(int side);
QImage widened(const QImage& samples);

// Coverage (Format_Grayscale8) for photos with transparency: a transparent
// top-left corner, a partly covered band, the rest opaque; and `image`
// with it, premultiplied.
QImage coverage(int side);
QImage withCoverage(const QImage& image, const QImage& coverage);

// The mean absolute difference of two images' RGB channels (0...255), and
// the largest.
double meanDifference(const QImage& a, const QImage& b);
int maxDifference(const QImage& a, const QImage& b);
double rootMeanSquare(const QImage& a, const QImage& b);

// File forms. `chunks` splits the profile over that many APP2 segments,
// written last to first when `reversed`.
QByteArray jpeg(const QImage& image, int quality = 95);
QByteArray withJpegProfile(QByteArray jpeg, const QByteArray& icc, int chunks = 1, bool reversed = false);
QByteArray png(const QImage& image);
QByteArray withPngChunk(QByteArray png, const char* type, const QByteArray& data);
QByteArray withPngChunkAtEnd(QByteArray png, const char* type, const QByteArray& data); // after the image data
QByteArray webpWithProfile(const QImage& image, const QByteArray& icc, const QByteArray& exif = {});
QByteArray tiffWithProfile(const QImage& image, const QByteArray& icc);

// A CMYK JPEG of `samples` (see cmykReference), carrying `icc` when not
// empty: stored inverted with Adobe's marker as most CMYK JPEGs are, or
// without the marker and not inverted.
QByteArray cmykJpeg(const QImage& samples, const QByteArray& icc, bool adobeMarker = true);

// A TIFF of libtiff's (header, image data, then its directory and the
// values that point to) rewritten with its directory first, as editors and
// scanners write them, and `gap` bytes between the values and the image
// data, which starts at `imageData`.
struct DirectoryFirst {
    QByteArray bytes;
    qsizetype imageData;
};
DirectoryFirst directoryFirst(const QByteArray& tiff, qsizetype gap = 0);

// The colours of `image` as a Lab TIFF stores them (D50; L unsigned, a and
// b signed, or offset by 128 in an 8-bit ICCLab file; see
// ColourReference::labReference).
QByteArray labTiff(const QImage& image, const TiffLayout& layout, bool iccLab = false);

// EXIF data (TIFF-structured) stating a colour space as cameras do: the
// ColorSpace field (0 leaves it out; 0xFFFF is "uncalibrated") and the
// interoperability index ("R03", "R98"; empty leaves the directory out).
// The pointers to the EXIF and interoperability directories are typed LONG
// (4), or IFD (13) as some cameras write them.
struct ExifColour {
    quint16 colorSpace = 0;
    QByteArray index;
    bool bigEndian = false;
    quint16 pointerType = 4;
};
QByteArray exif(const ExifColour& colour);
// EXIF data holding only the Orientation field, set to `value` (any, so
// that values EXIF does not define can be written too).
QByteArray exifOrientation(quint16 value, bool bigEndian = false);
// The EXIF block as a JPEG's APP1 segment, and a TIFF file's own EXIF
// directory (the file written by Qt, in its byte order).
QByteArray withJpegExif(QByteArray jpeg, const QByteArray& exif);
QByteArray tiffWithExif(const QImage& image, const ExifColour& colour);

// `bytes` written to a file of its own, removed with it.
struct TempFile {
    QTemporaryDir dir;
    QString path;
    explicit TempFile(const QByteArray& bytes, const QString& name = QStringLiteral("photo"));
};

// `bytes` as a file, decoded whole as a photo is, in Format_RGB32.
QImage decoded(const QByteArray& bytes);

} // namespace ColourFixtures
