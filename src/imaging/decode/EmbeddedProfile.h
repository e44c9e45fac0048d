#pragma once

#include "imaging/colour/ProfileBounds.h"
#include "imaging/decode/jpeg/JpegSegments.h"
#include "imaging/decode/png/PngChunks.h"

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <optional>

// The colours a photo file states for its pixels, gathered from the file's
// own structures as the one walk over its header meets them (see
// PhotoHeader), never through a decoder: JPEG APP2 ICC chunks (joined by
// chunk number), PNG iCCP, sRGB, cHRM and gAMA, WebP ICCP and TIFF's ICC
// tag; where a file has none of those, the colour space its EXIF states
// (see ExifColours). HEIF states its colours in the container (see
// HeifFile). Holds views into the file: the profile is made only when asked.
class EmbeddedProfile {
public:
    static constexpr qint64 maxBytes = ProfileBounds::maxProfileBytes;

    // A JPEG segment before the image data: an APP2 "ICC_PROFILE" chunk
    // counts, any other segment is passed over. A chunk that contradicts
    // those before it damages the statement.
    void addJpegSegment(const JpegSegments::Segment& segment);

    // A PNG chunk before the image data: iCCP, sRGB, cHRM and gAMA count.
    void addPngChunk(const PngChunks::Chunk& chunk);

    // A profile as the file stores it (WebP's ICCP chunk, TIFF's ICC tag).
    void setProfile(QByteArrayView icc);

    // The file's colours as an ICC profile (made from primaries and a tone
    // curve where the file states those instead; a PNG's iCCP inflated on
    // each call), else the colour space `exif` states; empty when the file
    // states none, states sRGB, or its statement is damaged (missing or
    // contradicting ICC chunks, a size beyond the data or beyond
    // `maxBytes`): such a photo is taken as sRGB. `grey` (a PNG's colour
    // type) leaves cHRM out: grey has no primaries. The profile itself is
    // not checked here (see ColourConversion).
    QByteArray profile(QByteArrayView exif, bool grey = false) const;

private:
    std::optional<QByteArray> own(bool grey) const;

    bool damaged_ = false;
    // JPEG's ICC chunks by number, and the count each states.
    std::map<int, QByteArrayView> iccChunks_;
    int iccCount_ = 0;
    std::optional<QByteArrayView> icc_; // a whole profile as stored
    std::optional<QByteArrayView> iccp_; // a PNG's iCCP payload, compressed
    bool srgb_ = false;
    std::optional<QByteArrayView> chrm_;
    std::optional<QByteArrayView> gama_;
};
