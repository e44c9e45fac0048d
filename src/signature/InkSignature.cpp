/*
 * Compares studio signatures by their picture and moves one onto a rectangle of another reference.
 * looksLike checks the drawing first, and the finish and ink only when non-eraser strokes are
 * present; placed maps every stroke point by a per-axis scale and offset.
 */
#include "signature/InkSignature.h"

#include <algorithm>
#include <cmath>

bool InkSignature::looksLike(const InkSignature& other) const
{
    if (!(drawing == other.drawing))
        return false;
    const bool hasStrokes = std::any_of(drawing.strokes.cbegin(), drawing.strokes.cend(),
                                        [](const InkStroke& stroke) { return !stroke.erases; });
    // Without drawn strokes no finish has ink to apply to, so equal drawings look alike whatever
    // finish or ink they hold.
    if (!hasStrokes)
        return true;
    if (finish != other.finish)
        return false;
    return finish != HandwritingFinish::glitter || ink.rgba() == other.ink.rgba();
}

InkSignature InkSignature::placed(QSizeF from, const QRectF& target) const
{
    const double sx = target.width() / std::max(from.width(), 1e-9);
    const double sy = target.height() / std::max(from.height(), 1e-9);
    // Widths use the geometric mean of both scales: sx = 2 and sy = 0.5 leave widths unchanged.
    const double widthScale = std::sqrt(std::abs(sx * sy));
    InkSignature result = *this;
    // The bitmap is not moved or scaled with the strokes, so it is dropped.
    result.drawing.base = QImage();
    for (InkStroke& stroke : result.drawing.strokes) {
        stroke.width *= widthScale;
        for (InkPoint& point : stroke.points)
            point.position = target.topLeft() + QPointF(point.position.x() * sx, point.position.y() * sy);
    }
    return result;
}
