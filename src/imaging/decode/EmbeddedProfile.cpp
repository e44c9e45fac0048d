#include "imaging/decode/EmbeddedProfile.h"

#include "imaging/colour/ColourProfiles.h"
#include "imaging/decode/ExifColours.h"
#include "imaging/decode/JpegSegments.h"
#include "imaging/decode/PngChunks.h"
#include "imaging/decode/TiffTags.h"

#include <QtEndian>

#include <zlib.h>

#include <map>
#include <optional>

namespace {

// What a file says about its colours. `profile` is nothing when the file's
// own colour structures are absent (EXIF may then say); empty when they
// state sRGB or are damaged.
struct Statement {
    std::optional<QByteArray> profile;
    QByteArrayView exif; // TIFF-structured
};

// A view of `count` bytes at `at`, or nothing when they run past the end.
std::optional<QByteArrayView> within(QByteArrayView file, qint64 at, qint64 count)
{
    if (at < 0 || count < 0 || count > file.size() || at > file.size() - count)
        return std::nullopt;
    return file.sliced(at, count);
}

// EXIF data: TIFF bytes, behind the "Exif\0\0" mark some writers keep even
// where the container already says what the chunk is.
QByteArrayView exifTiff(QByteArrayView block)
{
    const QByteArrayView mark("Exif\0\0", 6);
    return block.startsWith(mark) ? block.sliced(mark.size()) : block;
}

QByteArray copied(QByteArrayView bytes)
{
    return bytes.size() <= EmbeddedProfile::maxBytes ? bytes.toByteArray() : QByteArray();
}

// ---- JPEG: APP2 "ICC_PROFILE\0", chunk number (from 1), chunk count, data;
// APP1 "Exif\0\0" and TIFF data.

class IccChunks {
public:
    // False when the chunk contradicts those before it.
    bool add(int number, int total, QByteArrayView data)
    {
        if (number < 1 || number > total || (count_ && total != count_))
            return false;
        count_ = total;
        // Some writers repeat a chunk whole: the copy adds nothing.
        const auto [it, added] = chunks_.emplace(number, data);
        return added || it->second == data;
    }
    bool any() const { return count_ > 0; }
    // The profile joined by chunk number, whatever order the file holds them in.
    QByteArray joined() const
    {
        if (int(chunks_.size()) != count_)
            return {};
        QByteArray profile;
        for (const auto& [number, data] : chunks_) {
            if (profile.size() + data.size() > EmbeddedProfile::maxBytes)
                return {};
            profile += data;
        }
        return profile;
    }

private:
    std::map<int, QByteArrayView> chunks_;
    int count_ = 0;
};

Statement jpegStatement(QByteArrayView file)
{
    constexpr qsizetype iccHeader = 14;
    IccChunks icc;
    Statement statement;
    bool contradicted = false;
    const bool whole = JpegSegments::eachBeforeData(file, [&](const JpegSegments::Segment& segment) {
        const QByteArrayView data = segment.data;
        if (segment.marker == 0xE2 && data.size() >= iccHeader && data.startsWith(QByteArrayView("ICC_PROFILE\0", 12))
            && !icc.add(uchar(data[12]), uchar(data[13]), data.sliced(iccHeader))) {
            contradicted = true;
            return false;
        }
        if (segment.marker == 0xE1 && statement.exif.isEmpty() && data.startsWith(QByteArrayView("Exif\0\0", 6)))
            statement.exif = exifTiff(data);
        return true;
    });
    if (contradicted) {
        statement.profile = QByteArray();
        return statement;
    }
    if (!whole)
        return {};
    if (icc.any())
        statement.profile = icc.joined();
    return statement;
}

// ---- PNG: iCCP, else sRGB, else cHRM and gAMA, all before the image data;
// eXIf.

QByteArray inflated(QByteArrayView data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (out.size() > EmbeddedProfile::maxBytes)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray iccpProfile(QByteArrayView data)
{
    // A name of 1 to 79 bytes, its terminating zero, the method (0: zlib).
    const qsizetype nameEnd = data.first(std::min<qsizetype>(data.size(), 80)).indexOf('\0');
    if (nameEnd < 1 || nameEnd + 2 > data.size() || data[nameEnd + 1] != 0)
        return {};
    return inflated(data.sliced(nameEnd + 2));
}

ColourProfiles::Primaries chrm(QByteArrayView data)
{
    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = double(qFromBigEndian<quint32>(data.data() + 4 * i)) / 100000.0;
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

Statement pngStatement(QByteArrayView file)
{
    std::optional<QByteArrayView> iccp;
    bool srgb = false;
    std::optional<ColourProfiles::Primaries> primaries;
    std::optional<ColourProfiles::ToneCurve> curve;
    Statement statement;
    PngChunks::eachBeforeData(file, [&](const PngChunks::Chunk& chunk) {
        const QByteArrayView data = chunk.data;
        if (chunk.type == QByteArrayView("iCCP") && !iccp)
            iccp = data;
        else if (chunk.type == QByteArrayView("sRGB"))
            srgb = true;
        else if (chunk.type == QByteArrayView("cHRM") && data.size() == 32)
            primaries = chrm(data);
        else if (chunk.type == QByteArrayView("gAMA") && data.size() == 4 && qFromBigEndian<quint32>(data.data()) > 0)
            // gAMA stores the encoding exponent: the decoding one is its inverse.
            curve = ColourProfiles::ToneCurve{ColourProfiles::ToneCurve::Kind::power,
                                              100000.0 / qFromBigEndian<quint32>(data.data())};
        else if (chunk.type == QByteArrayView("eXIf"))
            statement.exif = exifTiff(data);
        return true;
    });
    // An ICC profile outranks the sRGB chunk, and both outrank cHRM and
    // gAMA, in whatever order the file holds them.
    if (iccp)
        statement.profile = iccpProfile(*iccp);
    else if (srgb)
        statement.profile = QByteArray();
    else if (const auto type = PngChunks::colourType(file); type == 0 || type == 4) // grey, without or with alpha
        // Grey has no primaries: only the curve applies.
        statement.profile = curve ? ColourProfiles::grey(*curve) : QByteArray();
    else if (primaries || curve)
        // Either one alone leaves the other as sRGB's.
        statement.profile = ColourProfiles::rgb(primaries.value_or(ColourProfiles::srgbPrimaries),
                                                curve.value_or(ColourProfiles::ToneCurve{}));
    return statement;
}

// ---- WebP: RIFF chunks, "ICCP" and "EXIF" in the extended format.

Statement webpStatement(QByteArrayView file)
{
    Statement statement;
    for (qsizetype at = 12; at <= file.size() - 8;) {
        const quint32 length = qFromLittleEndian<quint32>(file.data() + at + 4);
        const auto data = within(file, at + 8, length);
        if (!data)
            break;
        const QByteArrayView type = file.sliced(at, 4);
        if (type == QByteArrayView("ICCP") && !statement.profile)
            statement.profile = copied(*data);
        else if (type == QByteArrayView("EXIF") && statement.exif.isEmpty())
            statement.exif = exifTiff(*data);
        at += 8 + qsizetype(length) + (length & 1);
    }
    return statement;
}

// ---- TIFF: tag 34675 of the first image's directory; the file is its own EXIF.

Statement tiffStatement(QByteArrayView file)
{
    constexpr quint16 iccTag = 34675;
    Statement statement{std::nullopt, file};
    const auto icc = TiffTags::find(file, {iccTag});
    if (icc && (icc->type == 7 || icc->type == 1) && icc->count > 4)
        statement.profile = copied(icc->bytes);
    return statement;
}

Statement statementOf(QByteArrayView file)
{
    if (file.startsWith(QByteArrayView("\xFF\xD8", 2)))
        return jpegStatement(file);
    if (file.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return pngStatement(file);
    if (file.size() >= 12 && file.startsWith(QByteArrayView("RIFF", 4)) && file.sliced(8, 4) == QByteArrayView("WEBP", 4))
        return webpStatement(file);
    if (TiffTags::isTiff(file))
        return tiffStatement(file);
    return {};
}

} // namespace

namespace EmbeddedProfile {

QByteArray of(const RegularFile& source)
{
    const auto mapping = source.map();
    if (!mapping)
        return {};
    const Statement statement =
        statementOf(QByteArrayView(reinterpret_cast<const char*>(mapping->data()), mapping->size()));
    // The file's own profile, whatever it is, outranks what EXIF says.
    return statement.profile ? *statement.profile : ExifColours::profile(statement.exif);
}

QByteArrayView exifOf(QByteArrayView file)
{
    return statementOf(file).exif;
}

} // namespace EmbeddedProfile
