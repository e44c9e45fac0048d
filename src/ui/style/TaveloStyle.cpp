#include "ui/style/TaveloStyle.h"

#include "ui/style/FocusRing.h"
#include "ui/style/Theme.h"
#include "ui/TextEntry.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr double fieldRadius = 3;

bool isTextArea(const QWidget* widget)
{
    return qobject_cast<const QAbstractScrollArea*>(widget) && TextEntry::isField(widget);
}

// The edge of a field or picker filling `rect`: its outline, or the focus
// ring while it has the focus.
void paintEdge(QPainter& painter, const QRect& rect, bool focused, const QColor& fill)
{
    if (focused) {
        FocusRing::paint(painter, QRectF(rect), fieldRadius, fill);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::color(Theme::fieldOutline), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius - 0.5, fieldRadius - 0.5);
    painter.restore();
}

// A push button's or picker's plate: the button colour, tinted with the ink
// while pressed or under the pointer.
void paintPanel(QPainter& painter, const QStyleOption* option)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool down = option->state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = option->state & QStyle::State_MouseOver;
    const QColor button = option->palette.color(QPalette::Button);
    const QColor ink = option->palette.color(QPalette::ButtonText);
    const double tint = !enabled ? 0 : down ? 0.10 : hovered ? 0.05 : 0;
    const QColor fill = Theme::mixed(button, ink, tint);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(option->rect), fieldRadius, fieldRadius);
    painter.restore();
}

} // namespace

TaveloStyle::TaveloStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void TaveloStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const QColor base = option->palette.color(QPalette::Base);
    switch (element) {
    case PE_FrameLineEdit:
        // A field shows its focus however it got it: the caret is in it.
        paintEdge(*painter, option->rect, option->state & State_HasFocus, base);
        return;
    case PE_Frame:
        if (!isTextArea(widget))
            break;
        paintEdge(*painter, option->rect, option->state & State_HasFocus, base);
        return;
    case PE_PanelButtonCommand: {
        // Flat, as the program's own fields: Fusion's bevel lines would stand
        // between the edge and the fill.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool down = option->state & (State_Sunken | State_On);
        if (button && (button->features & QStyleOptionButton::Flat) && !down)
            return;
        paintPanel(*painter, option);
        paintEdge(*painter, option->rect, FocusRing::shown(option), option->palette.color(QPalette::Button));
        return;
    }
    case PE_FrameFocusRect: {
        if (!(option->state & State_KeyboardFocusChange))
            return;
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        const QColor under = focus && focus->backgroundColor.isValid() ? focus->backgroundColor : base;
        FocusRing::paint(*painter, QRectF(option->rect), fieldRadius, under);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TaveloStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control == CC_SpinBox && spinBox && spinBox->frame)
        // Over Fusion's own edge, which it draws one pixel in from top and bottom.
        paintEdge(*painter, option->rect.adjusted(0, 1, 0, -1), option->state & State_HasFocus,
                  option->palette.color(QPalette::Base));
}

int TaveloStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Room inside a text area's frame for the whole ring: its viewport
    // covers everything within the frame.
    if (metric == PM_DefaultFrameWidth && isTextArea(widget))
        return int(FocusRing::width);
    return QProxyStyle::pixelMetric(metric, option, widget);
}
