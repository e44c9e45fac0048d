/*
 * Loads the export settings from the shared preferences, puts a default in place of any stored
 * value outside the accepted ones, stores single settings back, and turns them into export
 * options.
 */
#include "export/ExportPreferences.h"

#include "platform/Preferences.h"

#include <cmath>

ExportPreferences ExportPreferences::load()
{
    const Preferences& prefs = Preferences::shared();
    ExportPreferences s;
    s.resolution = validResolution(prefs.integer(PreferenceKey::exportResolution, 4096));
    s.png = prefs.boolean(PreferenceKey::exportPNG, false);
    s.maxMB = validMaxMB(prefs.real(PreferenceKey::exportMaxMB, 0));
    return s;
}

int ExportPreferences::validResolution(int stored)
{
    // A stored size not among `resolutions`, such as 1234, becomes 4096.
    return resolutions.contains(stored) ? stored : 4096;
}

double ExportPreferences::validMaxMB(double stored)
{
    // NaN, infinity, zero, negative values and anything above `largestLimit` all become 0.
    return std::isfinite(stored) && stored > 0 && stored <= largestLimit ? stored : 0;
}

void ExportPreferences::storeResolution(int resolution)
{
    Preferences::shared().setValue(PreferenceKey::exportResolution, resolution);
}

void ExportPreferences::storePNG(bool png)
{
    Preferences::shared().setValue(PreferenceKey::exportPNG, png);
}

void ExportPreferences::storeMaxMB(double maxMB)
{
    Preferences::shared().setValue(PreferenceKey::exportMaxMB, maxMB);
}

ExportOptions ExportPreferences::options() const
{
    ExportOptions o;
    // A resolution of 0 sets `fullResolution`, and `longEdge` then still gets 1080.
    o.fullResolution = resolution == 0;
    o.longEdge = resolution == 0 ? 1080 : resolution;
    o.png = png;
    // PNG never carries a size limit, whatever is stored.
    o.maxMB = png ? 0 : maxMB;
    return o;
}
