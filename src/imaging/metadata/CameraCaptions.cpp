#include "imaging/metadata/CameraCaptions.h"

#include "imaging/decode/PhotoHeader.h"
#include "imaging/decode/heif/HeifFile.h"

#include <QDate>
#include <QTime>
#include <QStringList>

#include <exiv2/exiv2.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// exiv2 reports every oddity of a file on stderr; its exceptions say enough.
void muteExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// printf's "%.*f" without its dependence on the process locale.
QString fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

const Exiv2::Value* valueOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return nullptr;
    return &it->value();
}

QString textOf(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Value* value = valueOf(exif, key);
    if (!value || value->typeId() != Exiv2::asciiString)
        return {};
    std::string text = value->toString();
    text.resize(std::strlen(text.c_str())); // stored strings end in NUL padding
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first component as a number, for numeric EXIF types only. Unsigned
// rationals are read as such: through the signed form, 4294967295/1 is -1.
std::optional<double> numberOf(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Value* value = valueOf(exif, key);
    if (!value)
        return std::nullopt;
    double number = 0;
    switch (value->typeId()) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        number = double(value->toLong(0));
        break;
    case Exiv2::unsignedRational: {
        const auto* rationals = dynamic_cast<const Exiv2::URationalValue*>(value);
        if (!rationals || rationals->value_.empty() || rationals->value_.front().second == 0)
            return std::nullopt;
        number = double(rationals->value_.front().first) / double(rationals->value_.front().second);
        break;
    }
    case Exiv2::signedRational: {
        const Exiv2::Rational r = value->toRational(0);
        if (r.second == 0)
            return std::nullopt;
        number = double(r.first) / double(r.second);
        break;
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        number = double(value->toFloat(0));
        break;
    default:
        return std::nullopt;
    }
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// A number only when it lies in (0, limit]: anything else is a damaged or
// hostile tag, and its caption part is left out.
std::optional<double> positiveUpTo(std::optional<double> number, double limit)
{
    if (!number || !(*number > 0) || !(*number <= limit))
        return std::nullopt;
    return number;
}

// Beyond any camera or lens, yet small enough to print as a plain number.
constexpr double focalLengthLimit = 100'000; // mm
constexpr double apertureLimit = 10'000;
constexpr double isoLimit = 10'000'000;
constexpr double exposureLimit = 1'000'000; // seconds

std::optional<QString> dateText(const QString& stored)
{
    // Date and time are parsed apart, at no time zone at all: the date shown
    // is the one stored, whatever the machine's zone or its DST gaps.
    if (stored.size() != 19 || stored[10] != QLatin1Char(' '))
        return std::nullopt;
    const QDate date = QDate::fromString(stored.left(10), QStringLiteral("yyyy:MM:dd"));
    const QTime time = QTime::fromString(stored.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy.MM.dd"));
}

CameraCaptions captionsOf(const Exiv2::ExifData& exif)
{
    CameraCaptions captions;
    captions.make = textOf(exif, "Exif.Image.Make").trimmed();
    captions.model = textOf(exif, "Exif.Image.Model").trimmed();

    QStringList parts;
    if (const auto focal = positiveUpTo(numberOf(exif, "Exif.Photo.FocalLength"), focalLengthLimit))
        parts << fixed(*focal, 0) + QStringLiteral(" mm");
    if (const auto aperture = positiveUpTo(numberOf(exif, "Exif.Photo.FNumber"), apertureLimit))
        parts << QStringLiteral("f/") + fixed(*aperture, 1);
    if (const auto exposure = positiveUpTo(numberOf(exif, "Exif.Photo.ExposureTime"), exposureLimit))
        if (const auto text = CameraCaptions::exposureText(*exposure))
            parts << *text;
    if (const auto iso = positiveUpTo(numberOf(exif, "Exif.Photo.ISOSpeedRatings"), isoLimit))
        parts << QStringLiteral("ISO ") + QString::number(qint64(*iso));
    captions.settings = parts.join(QStringLiteral(" \u00B7 "));

    captions.date = dateText(textOf(exif, "Exif.Photo.DateTimeOriginal"));
    return captions;
}

// Runs an exiv2 read; a file or block it rejects gives no captions.
template <typename Read>
CameraCaptions guarded(Read read)
{
    muteExiv2();
    try {
        return read();
    } catch (const Exiv2::AnyError&) {
        return {};
    } catch (const std::exception&) { // allocation failures on absurd declared sizes
        return {};
    }
}

} // namespace

std::optional<QString> CameraCaptions::exposureText(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return std::nullopt;
    if (seconds >= 1)
        return fixed(seconds, 1) + QStringLiteral(" s");
    const double reciprocal = std::round(1.0 / seconds); // halves away from zero
    if (!(reciprocal < 9.2e18))
        return std::nullopt;
    return QStringLiteral("1/") + QString::number(qint64(reciprocal)) + QStringLiteral(" s");
}

CameraCaptions CameraCaptions::fromFile(const RegularFile& file)
{
    return fromHeader(PhotoHeader::read(file));
}

CameraCaptions CameraCaptions::fromHeader(const PhotoHeader& header)
{
    if (header.format() == PhotoHeader::Format::heif) {
        const auto heif = HeifFile::open(header.mapping());
        return heif ? fromTiffData(heif->exifTiffData()) : CameraCaptions{};
    }
    return fromTiffData(header.exif());
}

CameraCaptions CameraCaptions::fromTiffData(QByteArrayView tiff)
{
    if (tiff.isEmpty() || tiff.size() > std::numeric_limits<uint32_t>::max())
        return {};
    return guarded([&] {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()), uint32_t(tiff.size()));
        return captionsOf(exif);
    });
}
