#pragma once

#include <QByteArray>
#include <QImage>

// Photos tagged with colour profiles, made at test time, and the reference
// conversion they must come out as, computed straight through Little CMS.
namespace ColourFixtures {

// Profiles: Display P3 and Adobe RGB (1998) as Qt writes them (independent
// of the code under test), a small CMYK print-like profile, a grey one.
QByteArray displayP3();
QByteArray adobeRgb();
QByteArray cmyk();
QByteArray grey();

// Saturated patches, skin-like tones and a grey ramp: colours a profile
// moves far, so a missing conversion cannot hide in noise.
QImage picture(int width, int height);

// `image` (RGB32) read as being in `icc`'s colours, converted to sRGB with
// perceptual intent and black-point compensation.
QImage reference(const QImage& image, const QByteArray& icc);

// CMYK samples (bytes C, M, Y, K a pixel, in a Format_RGB32 image, not
// inverted) converted through `icc` to sRGB.
QImage cmykReference(const QImage& samples, const QByteArray& icc);

// The mean absolute difference of two images' RGB channels (0...255), and
// the largest.
double meanDifference(const QImage& a, const QImage& b);
int maxDifference(const QImage& a, const QImage& b);

// Four bytes, big-endian, as PNG and ICC store numbers.
QByteArray be32(quint32 value);

// File forms. `chunks` splits the profile over that many APP2 segments,
// written last to first when `reversed`.
QByteArray jpeg(const QImage& image, int quality = 95);
QByteArray withJpegProfile(QByteArray jpeg, const QByteArray& icc, int chunks = 1, bool reversed = false);
QByteArray png(const QImage& image);
QByteArray withPngChunk(QByteArray png, const char* type, const QByteArray& data);
QByteArray iccpData(const QByteArray& icc); // an iCCP chunk's payload
QByteArray webpWithProfile(const QImage& image, const QByteArray& icc, const QByteArray& exif = {});
QByteArray tiffWithProfile(const QImage& image, const QByteArray& icc);

// EXIF data (TIFF-structured) stating a colour space as cameras do: the
// ColorSpace field (0 leaves it out; 0xFFFF is "uncalibrated") and the
// interoperability index ("R03", "R98"; empty leaves the directory out).
struct ExifColour {
    quint16 colorSpace = 0;
    QByteArray index;
    bool bigEndian = false;
};
QByteArray exif(const ExifColour& colour);
// The EXIF block as a JPEG's APP1 segment, and a TIFF file's own EXIF
// directory (the file written by Qt, in its byte order).
QByteArray withJpegExif(QByteArray jpeg, const QByteArray& exif);
QByteArray tiffWithExif(const QImage& image, const ExifColour& colour);

// A CMYK JPEG of `samples` (see cmykReference), stored inverted with Adobe's
// marker as most CMYK JPEGs are, carrying `icc` when not empty.
QByteArray cmykJpeg(const QImage& samples, const QByteArray& icc);

} // namespace ColourFixtures
