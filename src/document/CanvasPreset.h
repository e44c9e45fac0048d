#pragma once

#include "document/RawEnum.h"

// The canvas ratio choice. Stored by case name.
enum class CanvasPreset { red, instagram, square, story, original, custom };

template <>
struct EnumNames<CanvasPreset> {
    static constexpr std::array<const char*, 6> names{
        "red", "instagram", "square", "story", "original", "custom"};
};

// Display title in the current interface language.
QString title(CanvasPreset preset);
