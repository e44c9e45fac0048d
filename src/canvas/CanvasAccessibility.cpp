/*
 * Exposes the canvas's painted handles to assistive technology as separate parts. partsOf gives
 * PaintedAccessibility two callbacks that read the canvas's handles afresh on every call: one
 * lists each handle as a named part, and one finds the handle under a point. install registers
 * them for CanvasView.
 */
#include "canvas/CanvasAccessibility.h"

#include "canvas/CanvasView.h"
#include "ui/PaintedAccessibility.h"

#include <QPolygonF>
#include <QTransform>

namespace {

// One handle as a part: its label, and its turned bounds in the widget.
PaintedAccessibility::Part part(const CanvasView& canvas, const CanvasLayout::Handle& h)
{
    // The box is turned about the handle's widget-space centre, and its bounding box is reported,
    // so a 100 by 20 handle turned 90° reports 20 by 100.
    const QRectF local(-h.size.width() / 2, -h.size.height() / 2, h.size.width(), h.size.height());
    const QPointF centre = canvas.canvasRect().topLeft() + h.centre;
    const QPolygonF turned = QTransform().translate(centre.x(), centre.y()).rotate(h.rotation).map(local);
    PaintedAccessibility::Part p;
    p.name = canvas.handleLabel(h);
    p.role = h.isPhoto() ? QAccessible::Graphic : QAccessible::StaticText;
    p.rect = turned.boundingRect().toAlignedRect();
    return p;
}

PaintedAccessibility::Parts partsOf(CanvasView* canvas)
{
    PaintedAccessibility::Parts parts;
    parts.list = [canvas] {
        QList<PaintedAccessibility::Part> all;
        for (const CanvasLayout::Handle& h : canvas->handles())
            all << part(*canvas, h);
        return all;
    };
    parts.at = [canvas](QPoint point) {
        // The point arrives in widget coordinates, and handles are in canvas coordinates, so it is
        // shifted by the canvas corner first.
        return CanvasLayout::handleAt(canvas->handles(), QPointF(point) - canvas->canvasRect().topLeft());
    };
    return parts;
}

} // namespace

namespace CanvasAccessibility {

void install()
{
    PaintedAccessibility::installFor<CanvasView, &partsOf>();
}

} // namespace CanvasAccessibility
