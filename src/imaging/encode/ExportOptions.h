#pragma once

#include "core/ExportFormat.h"

// What one export asks for.
struct ExportOptions {
    bool fullResolution = false; // the photo's own long edge; longEdge is then ignored
    int longEdge = 4096;         // clamped to 720...8192; 1080 selects the 1080 canvas
    ExportFormat format = ExportFormat::jpeg;
    double maxMB = 0;            // JPEG limit in megabytes of 1,000,000 bytes; 0 or less: none
};
