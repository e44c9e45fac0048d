#include "core/FilmFormat.h"

const FilmFormatSpec& spec(FilmFormat format)
{
    static constexpr FilmFormatSpec specs[] = {
        {36.0, 24.0, 38.4, 35.0, 1.2, 5.5, 36},
        {41.5, 56.0, 43.9, 61.5, 1.2, 2.75, 16},
        {56.0, 56.0, 58.4, 61.5, 1.2, 2.75, 12},
        {69.0, 56.0, 71.4, 61.5, 1.2, 2.75, 10},
        {84.0, 56.0, 86.4, 61.5, 1.2, 2.75, 8},
    };
    return specs[static_cast<int>(format)];
}

namespace FilmFrame {

bool isRotated(FilmFormat format, QSizeF source)
{
    const FilmFormatSpec& s = spec(format);
    const bool landscapeSource = source.height() <= source.width();
    const bool portraitGate = s.gateAcross > s.gateAlong;
    if (s.gateAcross == s.gateAlong)
        return false; // a square gate never turns
    return landscapeSource == portraitGate;
}

QSizeF orientedSize(FilmFormat format, QSizeF source)
{
    const FilmFormatSpec& s = spec(format);
    return isRotated(format, source) ? QSizeF(s.filmWidth, s.pitch) : QSizeF(s.pitch, s.filmWidth);
}

} // namespace FilmFrame
