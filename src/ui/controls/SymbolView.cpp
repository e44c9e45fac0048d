/*
 * Paints one symbol over its whole fixed square, in a Theme colour looked up at each paint. It
 * repaints on theme changes, so the tint follows the current appearance.
 */
#include "ui/controls/SymbolView.h"

#include "ui/style/Symbols.h"

#include <QPainter>

SymbolView::SymbolView(const QString& symbol, int side, Theme::Color color, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , side_(side)
    , color_(color)
{
    setFixedSize(side, side);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SymbolView::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, symbol_, QRectF(rect()), Theme::color(color_));
}
