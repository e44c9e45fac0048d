/*
 * Draws a start screen card entirely inside paintLabel: a rounded surface with a hairline edge
 * across the whole button, then a symbol, a title and a detail stacked as one block centred
 * vertically. The title is the button text; title and detail also serve as the accessible name and
 * description, and each setter repaints.
 */
#include "workspace/start/StartCard.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// Sizes in pixels: the symbol is drawn 30 wide inside a 36-high slot, with 12 between the rows.
constexpr double cardRadius = 16;
constexpr double symbolPixel = 30;
constexpr double symbolFrame = 36;
constexpr double spacing = 12;

} // namespace

StartCard::StartCard(const QString& symbol, QWidget* parent)
    : TaveloButton(parent)
{
    setSymbol(symbol);
    // No padding and a fixed size, so the label area is the whole card.
    setHorizontalPadding(0);
    setFixedSize(cardWidth, cardHeight);
    setCursor(Qt::PointingHandCursor);
}

void StartCard::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

void StartCard::setDetail(const QString& detail)
{
    detail_ = detail;
    setAccessibleDescription(detail);
    update();
}

// Reports the full card size, so the button's layout gives the label the whole card.
QSize StartCard::labelSizeHint() const
{
    return {cardWidth, cardHeight};
}

void StartCard::paintLabel(QPainter& painter, const QRectF&)
{
    // The card fills the whole button; the press tint lies over its surface.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // bounds is inset by a quarter pixel, half the 0.5 hairline pen, so the stroke stays inside
    // the widget.
    QPainterPath shape;
    shape.addRoundedRect(bounds, cardRadius, cardRadius);
    painter.fillPath(shape, Theme::color(Theme::surface));
    painter.fillPath(shape, displayedFill());
    painter.setPen(QPen(Theme::color(Theme::hairline), 0.5));
    painter.drawPath(shape);

    const QFont titleFont = Typography::font(Typography::TextStyle::headline);
    const QFont detailFont = Typography::font(Typography::TextStyle::caption);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double detailHeight = QFontMetricsF(detailFont).height();
    // For example, with a title 22 high and a detail 16 high, total = 36 + 12 + 22 + 12 + 16 = 98.
    // On a card 150 high the centre is near 75, so y starts near 26.
    const double total = symbolFrame + spacing + titleHeight + spacing + detailHeight;
    double y = bounds.center().y() - total / 2;

    // The symbol is centred in its slot: (36 - 30) / 2 = 3 from the slot's top.
    const QRectF symbolRect(bounds.center().x() - symbolPixel / 2, y + (symbolFrame - symbolPixel) / 2, symbolPixel,
                            symbolPixel);
    Symbols::paint(painter, symbol(), symbolRect, Theme::color(Theme::accent));
    y += symbolFrame + spacing;

    painter.setFont(titleFont);
    painter.setPen(Theme::color(Theme::ink));
    painter.drawText(QRectF(bounds.left() + 8, y, bounds.width() - 16, titleHeight), Qt::AlignCenter, text());
    y += titleHeight + spacing;

    painter.setFont(detailFont);
    painter.setPen(Theme::color(Theme::inkSecondary));
    // Only the detail is elided, to one line that is 16 narrower than the card, matching the
    // 8-pixel side margins of both text rects.
    const QString detail = QFontMetricsF(detailFont).elidedText(detail_, Qt::ElideRight, bounds.width() - 16);
    painter.drawText(QRectF(bounds.left() + 8, y, bounds.width() - 16, detailHeight), Qt::AlignCenter, detail);
}
