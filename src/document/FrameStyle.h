#pragma once

#include "document/RawEnum.h"

// The frame family. Stored by case name.
enum class FrameStyle { simple, instant, film, cinema };

template <>
struct EnumNames<FrameStyle> {
    static constexpr std::array<const char*, 4> names{"simple", "instant", "film", "cinema"};
};
