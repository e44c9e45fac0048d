/*
 * Draws one line of text, vertically centred. In normal mode the text is elided on the right; in
 * tabular mode each digit sits in a cell as wide as the widest digit and the text is not elided.
 * advance and digitAdvance feed both the size hints and the painting.
 */
#include "ui/controls/TextLine.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextLine::TextLine(Theme::Color color, QWidget* parent)
    : QWidget(parent)
    , color_(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TextLine::setText(const QString& text)
{
    // An unchanged text skips the relayout; the accessible name always follows the text.
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextLine::setTabularDigits(bool on)
{
    tabular_ = on;
    updateGeometry();
    update();
}

double TextLine::digitAdvance() const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    // The widest of the ten ASCII digits.
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

double TextLine::advance(const QString& text) const
{
    if (!tabular_)
        return QFontMetricsF(font()).horizontalAdvance(text);
    const QFontMetricsF metrics(font());
    double width = 0;
    // Any character that QChar::isDigit accepts takes the cell width.
    for (const QChar c : text)
        width += c.isDigit() ? digitAdvance() : metrics.horizontalAdvance(c);
    return width;
}

QSize TextLine::sizeHint() const
{
    // One extra pixel beyond the rounded-up advance.
    return {static_cast<int>(std::ceil(advance(text_))) + 1, QFontMetrics(font()).height()};
}

QSize TextLine::minimumSizeHint() const
{
    // The tabular path never elides, so it asks for its full width.
    if (tabular_)
        return sizeHint();
    // Otherwise the line may shrink to four average characters, or to the text's own width if that
    // is narrower, and elide the rest.
    return {std::min(sizeHint().width(), QFontMetrics(font()).averageCharWidth() * 4), sizeHint().height()};
}

void TextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled text reads as secondary, whatever its own colour.
    painter.setPen(Theme::color(isEnabled() ? color_ : Theme::inkSecondary));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    // Centres the font's line height within the widget's height.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    if (!tabular_) {
        const QString shown = QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(QPointF(0, baseline), shown);
        return;
    }
    // Each digit centred in a cell of the widest digit's advance.
    const double cell = digitAdvance();
    double x = 0;
    for (const QChar c : text_) {
        const double w = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            painter.drawText(QPointF(x + (cell - w) / 2, baseline), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, baseline), QString(c));
            x += w;
        }
    }
}
