#pragma once

#include "signature/HandwritingFinish.h"
#include "signature/InkDrawing.h"

#include <QColor>
#include <QImage>
#include <QSizeF>

// Turns a drawing into its finished image: plain ink, a rainbow across the
// whole frame, or glitter (the ink colour with two glows and white sparkles).
// Pure and stateless: the live preview calls it on the GUI thread at half
// size, the final overlay off it at full size.
namespace InkFinishRenderer {

// The finished drawing over (0, 0, referenceSize) at `scale`, or a null image
// when the drawing leaves no ink (never drawn, or all erased). `ink` is the
// colour of the plain base and of glitter.
QImage effectImage(const InkDrawing& drawing, HandwritingFinish finish, const QColor& ink,
                   QSizeF referenceSize, double scale);

// The final overlay at scale 1: with the colour finish the strokes as the pens
// drew them, otherwise `effectImage`. Null when there is no ink.
QImage rendered(const InkDrawing& drawing, HandwritingFinish finish, const QColor& ink, QSizeF referenceSize);

} // namespace InkFinishRenderer
