/*
 * Gives FilmFormat its stored names, one per enumerator in declaration order.
 */
#pragma once

#include "core/FilmFormat.h"
#include "document/RawEnum.h"

template <>
struct EnumNames<FilmFormat> {
    static constexpr std::array<const char*, 5> names{
        "mm35", "medium645", "medium66", "medium67", "medium69"};
};
