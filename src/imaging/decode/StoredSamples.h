#pragma once

#include "imaging/colour/ColourConversion.h"
#include "platform/RegularFile.h"

#include <optional>

// What a photo file stores a pixel as, from the file's own header: Qt's
// readers hand grey as RGB with equal channels and turn CMYK into RGB, so
// the decoded image no longer tells which profile can describe it.
namespace StoredSamples {

// Grey, RGB or CMYK: a JPEG by its frame's component count, a PNG by its
// colour type, a TIFF by its photometric interpretation, WebP always RGB.
// Nothing for other formats, other samples (Lab) and unreadable headers:
// no profile describes those.
std::optional<ColourConversion::Samples> of(const RegularFile& file);

} // namespace StoredSamples
