#include "imaging/decode/EmbeddedProfile.h"

#include "imaging/colour/ColourProfiles.h"
#include "imaging/decode/exif/ExifColours.h"

#include <QtEndian>

namespace {

QByteArray copied(QByteArrayView bytes)
{
    return bytes.size() <= EmbeddedProfile::maxBytes ? bytes.toByteArray() : QByteArray();
}

// ---- JPEG: APP2 "ICC_PROFILE\0", chunk number (from 1), chunk count, data.

constexpr qsizetype iccChunkHeader = 14;

// The profile joined by chunk number, whatever order the file holds them in.
QByteArray joined(const std::map<int, QByteArrayView>& chunks, int count)
{
    if (int(chunks.size()) != count)
        return {};
    QByteArray profile;
    for (const auto& [number, data] : chunks) {
        if (profile.size() + data.size() > EmbeddedProfile::maxBytes)
            return {};
        profile += data;
    }
    return profile;
}

// ---- PNG: iCCP, else sRGB, else cHRM and gAMA, all before the image data.

QByteArray iccpProfile(QByteArrayView data)
{
    // A name of 1 to 79 bytes, its terminating zero, the method (0: zlib).
    const qsizetype nameEnd = data.first(std::min<qsizetype>(data.size(), 80)).indexOf('\0');
    if (nameEnd < 1 || nameEnd + 2 > data.size() || data[nameEnd + 1] != 0)
        return {};
    return PngChunks::inflated(data.sliced(nameEnd + 2), EmbeddedProfile::maxBytes).value_or(QByteArray());
}

ColourProfiles::Primaries chrm(QByteArrayView data)
{
    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = double(qFromBigEndian<quint32>(data.data() + 4 * i)) / 100000.0;
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// gAMA stores the encoding exponent: the decoding one is its inverse.
ColourProfiles::ToneCurve gama(QByteArrayView data)
{
    return {ColourProfiles::ToneCurve::Kind::power, 100000.0 / qFromBigEndian<quint32>(data.data())};
}

} // namespace

void EmbeddedProfile::addJpegSegment(const JpegSegments::Segment& segment)
{
    const QByteArrayView data = segment.data;
    if (segment.marker != 0xE2 || data.size() < iccChunkHeader || !data.startsWith(QByteArrayView("ICC_PROFILE\0", 12)))
        return;
    const int number = uchar(data[12]), total = uchar(data[13]);
    if (number < 1 || number > total || (iccCount_ && total != iccCount_)) {
        damaged_ = true;
        return;
    }
    iccCount_ = total;
    // Some writers repeat a chunk whole: the copy adds nothing.
    const auto [it, added] = iccChunks_.emplace(number, data.sliced(iccChunkHeader));
    if (!added && it->second != data.sliced(iccChunkHeader))
        damaged_ = true;
}

void EmbeddedProfile::addPngChunk(const PngChunks::Chunk& chunk)
{
    const QByteArrayView data = chunk.data;
    if (chunk.type == QByteArrayView("iCCP") && !iccp_)
        iccp_ = data;
    else if (chunk.type == QByteArrayView("sRGB"))
        srgb_ = true;
    else if (chunk.type == QByteArrayView("cHRM") && data.size() == 32)
        chrm_ = data;
    else if (chunk.type == QByteArrayView("gAMA") && data.size() == 4 && qFromBigEndian<quint32>(data.data()) > 0)
        gama_ = data;
}

void EmbeddedProfile::setProfile(QByteArrayView icc)
{
    if (!icc_)
        icc_ = icc;
}

std::optional<QByteArray> EmbeddedProfile::own(bool grey) const
{
    if (damaged_)
        return QByteArray();
    if (iccCount_ > 0)
        return joined(iccChunks_, iccCount_);
    if (icc_)
        return copied(*icc_);
    // An ICC profile outranks the sRGB chunk, and both outrank cHRM and
    // gAMA, in whatever order the file holds them.
    if (iccp_)
        return iccpProfile(*iccp_);
    if (srgb_)
        return QByteArray();
    const auto curve = gama_ ? std::optional(gama(*gama_)) : std::nullopt;
    if (grey) // grey has no primaries: only the curve applies
        return curve ? ColourProfiles::grey(*curve) : QByteArray();
    if (chrm_ || curve) // either one alone leaves the other as sRGB's
        return ColourProfiles::rgb(chrm_ ? chrm(*chrm_) : ColourProfiles::srgbPrimaries,
                                   curve.value_or(ColourProfiles::ToneCurve{}));
    return std::nullopt;
}

QByteArray EmbeddedProfile::profile(QByteArrayView exif, bool grey) const
{
    // The file's own profile, whatever it is, outranks what EXIF says.
    const auto stated = own(grey);
    return stated ? *stated : ExifColours::profile(exif);
}
