#pragma once

#include "imaging/encode/ExportOptions.h"

#include <QList>

// The three choices of an export (size, format, JPEG size limit) and the one
// way they become a run's ExportOptions. The folder export panel remembers
// its choices (PreferenceKey::exportResolution, exportPNG and exportMaxMB),
// checked when read: the file is outside input, and a bad value must never
// reach the pipeline. The Save to Pictures sheet keeps its own, unstored.
struct ExportPreferences {
    static inline const QList<int> resolutions{1080, 4096, 0};
    static inline const QList<double> limits{0, 1, 2, 5};
    static constexpr double largestLimit = 1000; // MB; above it a limit means nothing

    int resolution = 4096; // 1080 short edge, 4096 long edge, 0 original size
    ExportFormat format = ExportFormat::jpeg;
    double maxMB = 0; // JPEG limit; 0 = none

    // The stored values: an unknown size reads as 4096; a limit that is
    // negative, not finite or above largestLimit reads as none.
    static ExportPreferences load();
    static int validResolution(int stored);
    static double validMaxMB(double stored);

    static void storeResolution(int resolution);
    static void storeFormat(ExportFormat format);
    static void storeMaxMB(double maxMB);

    // The one request of a run: 0 renders at the photo's own size; PNG has no
    // size limit.
    ExportOptions options() const;
};
