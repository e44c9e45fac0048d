#pragma once

#include "document/PhotoItem.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Where things sit on the editing canvas: the canvas fitted into the area the
// workspace offers, and the invisible handles that take the gestures (the
// photo's and one per shown text or logo layer), placed by the compositor's
// own geometry so that a handle always covers what is drawn.
namespace CanvasLayout {

// The margin kept free around the canvas, per side.
inline constexpr double margin = 20;
// Handles are never smaller than this on either side.
inline constexpr double minHandle = 28;

// The canvas of width / height `ratio` fitted into `area` less the margins;
// every side stays positive however small the area.
QSizeF fittedSize(QSizeF area, double ratio);

struct Handle {
    int layer = -1;    // position in the settings' layers; -1 for the photo
    QString id;        // the layer's id (empty for the photo)
    QPointF centre;    // in canvas coordinates
    QSizeF size;       // unrotated
    double rotation = 0; // degrees, clockwise, about the centre

    bool isPhoto() const { return layer < 0; }
    bool contains(QPointF point) const;
};

// True when the compositor draws the layer: visible, with text or an image.
bool isShown(const TextLayer& layer);

// The photo handle first, then one handle per shown layer in layer order, so
// later handles lie above earlier ones.
QList<Handle> handles(const PhotoItem& item, QSizeF canvas);

// The topmost handle at `point`, or -1.
int handleAt(const QList<Handle>& handles, QPointF point);

} // namespace CanvasLayout
