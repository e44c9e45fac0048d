#pragma once

#include <QRectF>
#include <QSizeF>

// Pure canvas-size and photo-placement maths shared by the compositor and the
// export renderer. Lengths are canvas pixels, origin top-left, y downwards.
// Stateless and allocation-free: callable from any thread.
namespace FrameGeometry {

// A canvas whose longer side is `longEdge` (kept fractional); the other side
// is rounded. A chosen ratio is clamped to [0.2, 5]. With `original` the
// ratio is the photo's own and is kept whatever it is, as the editing canvas
// shows it (a panorama stays a panorama), the shorter side at least 1 pixel;
// a ratio that is not a positive number counts as 1.
QSizeF canvas(double ratio, double longEdge, bool original);

// A canvas fixed by its shorter side: 1080, or with `original` the photo's own
// shorter side capped at 1080 (and the ratio kept, as `canvas` keeps it).
QSizeF freeCanvas(double ratio, QSizeF source, bool original);

// The aspect-fit photo rectangle: `scale` of the canvas less a border band
// (capped at 4 % of the shorter side), its centre offset by `x` and `y`
// canvas fractions but never crossing the border band. A box whose ratio is
// the photo's to within half a pixel on a side (a canvas of the photo's own
// ratio, rounded to whole pixels) is filled. Not rounded.
QRectF photoRect(QSizeF source, QSizeF canvas, double scale, double x, double y, bool lockX, bool lockY,
                 double border);

// The border width `photoRect` keeps free on a canvas: `border` pixels
// capped at 4 % of the shorter side, 0 when negative or not a number.
double cappedBorder(double border, QSizeF canvas);

// A frame's `scale` clamped to [0.1, 1]; not a number counts as 0.1.
double clampedScale(double scale);

} // namespace FrameGeometry
