#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The file format of an exported photo.
enum class ExportFormat { jpeg, png };

// Everything that sets one format apart, kept in one row per format.
struct ExportFormatSpec {
    ExportFormat format;
    const char* tag;       // the format pickers' tag
    const char* title;     // its name for the user, the same in every language
    const char* extension; // of an exported file, without the dot
    bool takesSizeLimit;   // a size limit in megabytes applies (PNG is lossless: none)
};

namespace ExportFormats {

const ExportFormatSpec& spec(ExportFormat format);

// ".jpg" or ".png": what an exported file's name ends with.
QString suffix(ExportFormat format);

// The pickers' tags and titles, in the order they show the formats.
QStringList tags();
QStringList titles();
QString tag(ExportFormat format);
std::optional<ExportFormat> fromTag(QStringView tag);

// The format whose files end in ".`extension`" (exactly, as written).
std::optional<ExportFormat> fromExtension(QStringView extension);

// Batch records and the user defaults store the format as a flag that is
// true for PNG, as every earlier version wrote it: kept so that their
// records and choices keep loading, and so that they read ours.
bool storedPngFlag(ExportFormat format);
ExportFormat fromStoredPngFlag(bool png);

} // namespace ExportFormats
