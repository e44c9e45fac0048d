/*
 * Places one frame of film on a canvas: it picks the film format (35 mm when none is set), turns
 * the strip when the photo's orientation calls for it, scales millimetres to canvas pixels so the
 * strip fits, and positions it by the settings' offsets while keeping it on the canvas. The gate
 * is kept in strip millimetres and also mapped to pixels as photoRect.
 */
#include "imaging/render/FilmLayout.h"

#include "core/FrameGeometry.h"

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"

#include <algorithm>
#include <cmath>

namespace {

// Centre at `fraction` of `extent`, kept on the canvas (lower bound first).
double stripStart(double fraction, double extent, double length)
{
    // With extent 1000 and length 400, fraction 0.9 gives centre 900, clamped to 800, so the strip
    // starts at 600.
    const double centre = std::min(std::max(fraction * extent, length / 2), extent - length / 2);
    return centre - length / 2;
}

} // namespace

FilmLayout::FilmLayout(const PhotoItem& item, const FrameSettings& settings, QSizeF canvas)
    : FilmLayout(QSizeF(item.width, item.height), settings, canvas)
{
}

FilmLayout::FilmLayout(QSizeF source, const FrameSettings& settings, QSizeF canvas)
{
    format = settings.film ? settings.film->effectiveFormat() : FilmFormat::mm35;
    const FilmFormatSpec& s = spec(format);
    rotated = FilmFrame::isRotated(format, source);
    pitch = s.pitch;
    filmWidth = s.filmWidth;
    const QSizeF strip = FilmFrame::orientedSize(format, source);

    // Offsets are relative to the centre, so 0 gives 0.5; a locked axis stays centred.
    const double fx = settings.lockX ? 0.5 : settings.x + 0.5;
    const double fy = settings.lockY ? 0.5 : settings.y + 0.5;
    const double W = canvas.width();
    const double H = canvas.height();
    // Fits the whole strip in both directions before applying the scale.
    unit = std::min(H / strip.height(), W / strip.width()) * FrameGeometry::clampedScale(settings.scale);

    const double stripWidth = strip.width() * unit;
    const double stripHeight = strip.height() * unit;
    origin = QPointF(stripStart(fx, W, stripWidth), stripStart(fy, H, stripHeight));
    stripRect = QRectF(origin, QSizeF(stripWidth, stripHeight));

    gate = QRectF(s.gateOffsetAlong, (filmWidth - s.gateAcross) / 2, s.gateAlong, s.gateAcross);
    // Matches stripTransform's quarter turn, which maps (x, y) to (filmWidth - y, x).
    const QRectF g = rotated
        ? QRectF(filmWidth - (gate.y() + gate.height()), s.gateOffsetAlong, gate.height(), gate.width())
        : gate;
    photoRect = QRectF(origin.x() + unit * g.x(), origin.y() + unit * g.y(), unit * g.width(),
                       unit * g.height());
}
