/*
 * Loads, checks and stores the export resolution, PNG flag and JPEG size limit in the shared
 * preferences, and turns them into ExportOptions.
 */
#include "export/MacExportSettings.h"

#include "platform/Preferences.h"

#include <cmath>

MacExportSettings MacExportSettings::load()
{
    const Preferences& prefs = Preferences::shared();
    MacExportSettings s;
    s.resolution = validResolution(prefs.integer(PreferenceKey::macExportResolution, 4096));
    s.png = prefs.boolean(PreferenceKey::macExportPNG, false);
    s.maxMB = validMaxMB(prefs.real(PreferenceKey::macExportMaxMB, 0));
    return s;
}

int MacExportSettings::validResolution(int stored)
{
    // A stored value not listed in resolutions falls back to 4096, which is also the default.
    return resolutions.contains(stored) ? stored : 4096;
}

double MacExportSettings::validMaxMB(double stored)
{
    // 0 means no limit; NaN, infinities, negatives and values above largestLimit all read as 0.
    return std::isfinite(stored) && stored > 0 && stored <= largestLimit ? stored : 0;
}

void MacExportSettings::storeResolution(int resolution)
{
    Preferences::shared().setValue(PreferenceKey::macExportResolution, resolution);
}

void MacExportSettings::storePNG(bool png)
{
    Preferences::shared().setValue(PreferenceKey::macExportPNG, png);
}

void MacExportSettings::storeMaxMB(double maxMB)
{
    Preferences::shared().setValue(PreferenceKey::macExportMaxMB, maxMB);
}

ExportOptions MacExportSettings::options() const
{
    ExportOptions o;
    // Resolution 0 means full resolution, with longEdge still set to 1080. PNG always gets a size
    // limit of 0.
    o.fullResolution = resolution == 0;
    o.longEdge = resolution == 0 ? 1080 : resolution;
    o.png = png;
    o.maxMB = png ? 0 : maxMB;
    return o;
}
