/*
 * Reads which colour space EXIF data states. It checks the EXIF directory's ColorSpace first and,
 * when that is neither 1 nor 2, the interoperability index. It maps Adobe RGB to the bundled
 * profile.
 */
#include "imaging/decode/exif/ExifColours.h"

#include "imaging/colour/ColourProfiles.h"
#include "imaging/decode/exif/TiffTags.h"

namespace {

constexpr quint16 exifDirectory = 0x8769;
constexpr quint16 colorSpace = 0xA001;
constexpr quint16 interoperabilityDirectory = 0xA005;
constexpr quint16 interoperabilityIndex = 0x0001;

} // namespace

namespace ExifColours {

Space of(QByteArrayView tiff)
{
    const auto space = TiffTags::find(tiff, {exifDirectory, colorSpace});
    const auto value = space ? space->number() : std::nullopt;
    // An absent field leaves value empty, which equals neither number.
    if (value == 1u)
        return Space::srgb;
    if (value == 2u)
        return Space::adobeRgb;
    // "Uncalibrated" (or no ColorSpace at all): the DCF index says which.
    const auto index = TiffTags::find(tiff, {exifDirectory, interoperabilityDirectory, interoperabilityIndex});
    if (!index || index->type != 2 || index->bytes.size() < 3)
        return Space::unstated;
    // Only the first three bytes are compared, so a trailing terminator or extra characters do not
    // matter.
    const QByteArrayView code = index->bytes.first(3);
    if (code == QByteArrayView("R03"))
        return Space::adobeRgb;
    if (code == QByteArrayView("R98"))
        return Space::srgb;
    return Space::unstated;
}

QByteArray profile(QByteArrayView tiff)
{
    return of(tiff) == Space::adobeRgb ? ColourProfiles::adobeRgb() : QByteArray();
}

} // namespace ExifColours
