#pragma once

#include "document/FrameSettings.h"

// How many lines the text of a layer holds, by the layer's position.
namespace LayerLines {

// Whether the layer at `position` is one line of text: a brand, a camera, its
// settings, a watermark, a date. The title, the caption and any layer past
// the default seven may run over several lines.
constexpr bool isOneLine(int position)
{
    return (position >= LayerIndex::brand && position <= LayerIndex::watermark) || position == LayerIndex::date;
}

} // namespace LayerLines
