#pragma once

#include "collage/CollageCell.h"
#include "collage/CollageNode.h"
#include "collage/FilmStripDecor.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

class QPainter;

// Draws a collage: the canvas (or film base), every cell with its frame
// paper, its photo panned and zoomed inside the frame's photo area, the line
// of the `inner` frame and rounded corners, then the film strip's
// perforations and edge print. The studio's board draws its cells through
// the same functions, so the preview and the saved image agree.
namespace CollageRenderer {

// Where an image of `imageSize` is drawn for a photo area: aspect fill,
// times `zoom`, shifted by `offset` x half the overflow on each axis (an
// offset of +1 brings the image's left/top edge to the area's, -1 its
// right/bottom edge). A side of 0 counts as 1 for the fill scale.
QRectF photoPlacement(const QRectF& area, QSizeF imageSize, QSizeF offset, double zoom);

// The line of the `inner` frame: the rectangle whose outline is stroked (the
// photo area grown by max(0.6 % of the cell's width, 1)) and the line width
// (max(0.4 % of the cell's width, 1)). Both follow the cell's width only.
struct Line {
    QRectF rect;
    double width = 0;
};
Line innerLine(const QRectF& cell, const QRectF& photoArea);
QColor innerLineColor();

// One corner radius for every cell: `fraction` of the shortest side of the
// smallest cell of the layout (0 without cells).
double cornerRadius(const CollageNode& node, const QRectF& inner, double gap, double fraction);

// One cell at `rect`: paper, photo (none when `image` is null) and inner
// line, inside a rectangle rounded by `radius`; outside the curve whatever
// was painted before (the canvas) shows untouched, at any fractional edge.
void drawCell(QPainter& painter, const QRectF& rect, const CollageCell& cell, const QImage& image, double radius);

// The long side, in pixels, at which a cell's photo is drawn when laid out at
// `rect`: what a decode for it needs (0 when unknown).
int drawnLongSide(const CollageCell& cell, const QRectF& rect);

struct Input {
    QSize size; // output pixels
    CollageNode node;
    QList<CollageCell> cells; // by slot
    QRectF inner; // the area inside the outer margin
    double gap = 0;
    double radius = 0; // pixels, every cell
    QColor background = Qt::white;
    std::optional<FilmEdge> film; // only for the film strip
};

// Supplies the photo of a slot just before its cell is drawn, at up to
// `longSide` pixels (the drawn size); a null image leaves the cell without a
// photo. It may throw to stop the render. The image is released as soon as
// the cell is drawn, so only one decoded photo is alive at a time.
using ImageSource = std::function<QImage(int slot, int longSide)>;

// The collage as an opaque image of exactly `size`; null when the size has
// no area.
QImage render(const Input& input, const ImageSource& images);
QImage render(const Input& input, const QMap<int, QImage>& images);

} // namespace CollageRenderer
