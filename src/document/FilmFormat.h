#pragma once

#include "document/RawEnum.h"

// The film formats: 35 mm and the 120 roll-film formats 6x4.5, 6x6, 6x7, 6x9.
enum class FilmFormat { mm35, medium645, medium66, medium67, medium69 };

template <>
struct EnumNames<FilmFormat> {
    static constexpr std::array<const char*, 5> names{
        "mm35", "medium645", "medium66", "medium67", "medium69"};
};

// Millimetre sizes of one format. "Along" is the direction the film runs,
// "across" is the film's width.
struct FilmFormatSpec {
    double gateAlong;
    double gateAcross;
    double pitch;
    double filmWidth;
    double gateOffsetAlong;
    double gateOffsetAcross;
    int maxFrameNumber; // frames per roll for the medium formats
};

const FilmFormatSpec& spec(FilmFormat format);
