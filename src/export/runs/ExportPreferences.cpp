/*
 * Reads and writes the folder export panel's three stored choices through the shared Preferences,
 * checking each value as it is loaded, and turns a set of choices into the ExportOptions of a run.
 */
#include "export/runs/ExportPreferences.h"

#include "platform/Preferences.h"

#include <cmath>

ExportPreferences ExportPreferences::load()
{
    const Preferences& prefs = Preferences::shared();
    ExportPreferences s;
    s.resolution = validResolution(prefs.integer(PreferenceKey::exportResolution, 4096));
    s.format = ExportFormats::fromStoredPngFlag(prefs.boolean(PreferenceKey::exportPNG, false));
    s.maxMB = validMaxMB(prefs.real(PreferenceKey::exportMaxMB, 0));
    return s;
}

int ExportPreferences::validResolution(int stored)
{
    // Only the listed sizes survive; for example, a stored 2048 reads as 4096.
    return resolutions.contains(stored) ? stored : 4096;
}

double ExportPreferences::validMaxMB(double stored)
{
    // For example, 2.5 stays, while -1, NaN, infinity or 1500 read as 0, which means no limit.
    return std::isfinite(stored) && stored > 0 && stored <= largestLimit ? stored : 0;
}

void ExportPreferences::storeResolution(int resolution)
{
    // Storing does no checking; a bad value is caught by the next load.
    Preferences::shared().setValue(PreferenceKey::exportResolution, resolution);
}

void ExportPreferences::storeFormat(ExportFormat format)
{
    Preferences::shared().setValue(PreferenceKey::exportPNG, ExportFormats::storedPngFlag(format));
}

void ExportPreferences::storeMaxMB(double maxMB)
{
    Preferences::shared().setValue(PreferenceKey::exportMaxMB, maxMB);
}

ExportOptions ExportPreferences::options() const
{
    ExportOptions o;
    // 0 means the photo's own size: fullResolution is set and longEdge falls back to 1080. Any
    // other value, such as 4096, becomes longEdge.
    o.fullResolution = resolution == 0;
    o.longEdge = resolution == 0 ? 1080 : resolution;
    o.format = format;
    // The limit is dropped for a format whose spec takes no size limit.
    o.maxMB = ExportFormats::spec(format).takesSizeLimit ? maxMB : 0;
    return o;
}
