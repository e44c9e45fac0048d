/*
 * Keeps one table row per export format and answers lookups from it. spec indexes the table by the
 * enum value; tags and titles read one column in table order; fromTag and fromExtension search for
 * an exact match.
 */
#include "core/ExportFormat.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// In the order of the enumeration, which is also the pickers' order.
constexpr ExportFormatSpec specs[] = {
    {ExportFormat::jpeg, "jpeg", "JPEG", "jpg", true},
    {ExportFormat::png, "png", "PNG", "png", false},
};

constexpr bool inEnumerationOrder()
{
    for (std::size_t i = 0; i < std::size(specs); ++i) {
        if (static_cast<std::size_t>(specs[i].format) != i)
            return false;
    }
    return true;
}
// Row i must hold format i, because spec indexes by the enum value. Swapping the two rows fails to
// compile.
static_assert(inEnumerationOrder(), "one row per format, in the order of ExportFormat");

template <typename Field>
std::optional<ExportFormat> findBy(Field field, QStringView value)
{
    const auto it = std::find_if(std::begin(specs), std::end(specs),
                                 [&](const ExportFormatSpec& s) { return value == QLatin1String(s.*field); });
    return it == std::end(specs) ? std::nullopt : std::optional(it->format);
}

QStringList column(const char* ExportFormatSpec::*field)
{
    QStringList values;
    for (const ExportFormatSpec& s : specs)
        values << QString::fromLatin1(s.*field);
    return values;
}

} // namespace

namespace ExportFormats {

const ExportFormatSpec& spec(ExportFormat format)
{
    return specs[static_cast<int>(format)];
}

QString suffix(ExportFormat format)
{
    return u'.' + QString::fromLatin1(spec(format).extension);
}

QStringList tags()
{
    return column(&ExportFormatSpec::tag);
}

QStringList titles()
{
    return column(&ExportFormatSpec::title);
}

QString tag(ExportFormat format)
{
    return QString::fromLatin1(spec(format).tag);
}

std::optional<ExportFormat> fromTag(QStringView tag)
{
    return findBy(&ExportFormatSpec::tag, tag);
}

std::optional<ExportFormat> fromExtension(QStringView extension)
{
    return findBy(&ExportFormatSpec::extension, extension);
}

bool storedPngFlag(ExportFormat format)
{
    // A stored true means PNG and false means JPEG; fromStoredPngFlag reverses the mapping.
    return format == ExportFormat::png;
}

ExportFormat fromStoredPngFlag(bool png)
{
    return png ? ExportFormat::png : ExportFormat::jpeg;
}

} // namespace ExportFormats
