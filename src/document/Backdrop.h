#pragma once

#include "document/RawEnum.h"

// The background kind of a frame. Stored by case name.
enum class Backdrop { solid, gradient, blur, image };

template <>
struct EnumNames<Backdrop> {
    static constexpr std::array<const char*, 4> names{"solid", "gradient", "blur", "image"};
};
