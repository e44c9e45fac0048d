#pragma once

#include "signature/InkCurve.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The four pens of the signature studio. Each draws the same captured points
// in its own way; an eraser stroke clears what lies under it instead.
enum class InkPen { fountain, monoline, pencil, marker };

struct InkPoint {
    QPointF position; // reference-image units
    double force = 1; // 0...1: tablet pressure, or a speed-derived force for a mouse
    bool operator==(const InkPoint&) const = default;
};

struct InkStroke {
    bool erases = false;
    InkPen pen = InkPen::fountain;
    QColor color = Qt::black;
    double width = 6; // reference-image units
    QList<InkPoint> points;

    // The points its smooth line passes through, each force within 0...1.
    InkCurve::Knots knots() const;
    // What the stroke can touch, its width included.
    QRectF bounds() const;
    bool operator==(const InkStroke&) const = default;
};

// A drawing in reference-image coordinates (one unit is one pixel of the
// framed image the user signs on): an optional earlier signature as an
// erasable bitmap, then the strokes in the order they were drawn. Copies are
// cheap and safe to hand to another thread.
struct InkDrawing {
    QImage base; // reference-sized, premultiplied; null when there is none
    QList<InkStroke> strokes;

    // Nothing was ever drawn or loaded. A drawing can still render blank when
    // every mark was erased: `isBlank` on its image tells that.
    bool isEmpty() const;
    bool operator==(const InkDrawing&) const = default;

    // The drawing over (0, 0, referenceSize) at `scale`: transparent outside
    // the ink, max(side × scale, 1) pixels on each side, premultiplied.
    QImage image(QSizeF referenceSize, double scale) const;

    // Paints one stroke with the painter's transform (reference units).
    static void paintStroke(QPainter& painter, const InkStroke& stroke);
    // Paints the base and every stroke with the painter's transform.
    void paint(QPainter& painter, QSizeF referenceSize) const;
};

namespace InkImages {

// True when no pixel of `image` has any alpha.
bool isBlank(const QImage& image);

// The smallest rectangle holding every pixel with alpha; empty when blank.
QRect opaqueBounds(const QImage& image);

} // namespace InkImages
