#pragma once

#include <QSizeF>

// The film formats: 35 mm and the 120 roll-film formats 6x4.5, 6x6, 6x7, 6x9.
enum class FilmFormat { mm35, medium645, medium66, medium67, medium69 };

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

// How one frame pitch of a strip lies on a canvas for a photo of `source`
// size: the sizes a canvas ratio and the film drawing both start from.
namespace FilmFrame {

// Whether the strip runs down the canvas instead of across it.
bool isRotated(FilmFormat format, QSizeF source);
// The strip's size in millimetres as it lies on the canvas.
QSizeF orientedSize(FilmFormat format, QSizeF source);

} // namespace FilmFrame
