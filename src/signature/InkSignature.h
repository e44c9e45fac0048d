#pragma once

#include "signature/HandwritingFinish.h"
#include "signature/InkDrawing.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

// A signature as the studio makes it: the drawing and the finish it was given
// (with the ink colour glitter takes). Together they give its picture, so a
// signature kept this way can be reopened as strokes and finished again.
struct InkSignature {
    InkDrawing drawing;
    HandwritingFinish finish = HandwritingFinish::color;
    QColor ink = Qt::black;

    // True when both render to the same picture: the same drawing and, once
    // there are strokes to finish, the same finish (and ink, for glitter).
    bool looksLike(const InkSignature& other) const;

    // The strokes moved from a reference of `from` onto `target` (a rectangle
    // of another reference), widths scaled alike. The bitmap is dropped.
    InkSignature placed(QSizeF from, const QRectF& target) const;

    bool operator==(const InkSignature&) const = default;
};
