#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The interface's symbols: our own SVG drawings under resources/icons, named
// like the symbols the screens ask for ("plus", "gearshape", ...), tinted
// with a Theme colour when drawn.
namespace Symbols {

// Registers the application's resources (icons); every use below does it.
void loadResources();

bool exists(const QString& name);

// The symbol `name` at `side` logical pixels in `color`, rendered for the
// given device pixel ratio. Renders are cached.
QPixmap pixmap(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// Draws the symbol centred in `rect` (square, side = the smaller extent).
void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

} // namespace Symbols
