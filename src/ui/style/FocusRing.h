#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QStyleOption;
class QWidget;

// The one look of keyboard focus on the controls the program draws itself
// and on the text fields and pickers of its widget style: a solid ring along
// the inside of the control's edge, in the accent where that stands out from
// the control's own colour there. On a plate of (nearly) the accent's own
// colour the ring is drawn in a contrasting colour one ring-width inside the
// plate's edge, so the plate shows on both of its sides.
namespace FocusRing {

inline constexpr double width = 2;

// Whether `widget` shows its ring now: it has the focus, and the keyboard
// moved it there (a click shows none, as on the desktop).
bool shown(const QWidget* widget);
// The same for a control the widget style draws from `option`.
bool shown(const QStyleOption* option);

// The ring inside `rect`, whose corners have `radius`, over a control whose
// colour along that edge is `under` (opaque).
void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& under);

// The ring inside `rect` over content of any colour (a photo): the accent
// ring with a line of the canvas colour just inside it, so the ring stands
// out on its inner side too, whatever lies under it.
void paintOverContent(QPainter& painter, const QRectF& rect);

} // namespace FocusRing
