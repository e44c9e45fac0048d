/*
 * Implements a custom-painted button whose plate colour and press scale are derived from its state
 * and eased towards those targets. Press, release, hover, enable, theme and accessibility changes
 * all go through refresh. refresh computes targetFill and targetScale and then either sets fill_
 * and scale_ at once or animates them. paintEvent draws the scaled rounded plate and then the
 * label through the virtual paintLabel, which subclasses may replace along with labelSizeHint. An
 * accessibility factory, installed on the first construction, exposes a selected state and a press
 * action.
 */
#include "ui/controls/TaveloButton.h"

#include "platform/Accessibility.h"
#include "ui/style/FocusRing.h"
#include "ui/style/Symbols.h"
#include "ui/style/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int labelSpacing = 6;
// Also the top and bottom inset of the label area in paintEvent, and the base of the near-square
// side padding.
constexpr int verticalPadding = 6;
constexpr double borderedRadius = 7;
constexpr int trailingSide = 12;
constexpr int symbolSide = 16;

// Reports the button's selection to assistive technology and lets it press
// the button.
class TaveloButtonAccessible : public QAccessibleWidget {
public:
    explicit TaveloButtonAccessible(TaveloButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The selected bit comes from the button's isAccessibleSelected rather than from the base
        // widget state.
        s.selected = button()->isAccessibleSelected();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // The name falls back from the accessible name to the text and then to the tooltip, so a
        // button with only a symbol can still be named.
        if (t == QAccessible::Name) {
            if (!button()->accessibleName().isEmpty())
                return button()->accessibleName();
            return button()->text().isEmpty() ? button()->toolTip() : button()->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled button ignores the press action.
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }

private:
    TaveloButton* button() const { return static_cast<TaveloButton*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Matches on the class name that QAccessible passes in. Returning nullptr leaves every other
    // widget to the remaining factories.
    if (className == QLatin1String("TaveloButton") && object && object->isWidgetType())
        return new TaveloButtonAccessible(static_cast<TaveloButton*>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // The static initializer runs once, so the factory is installed only for the first button,
    // however many buttons are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The initial fill is the ink colour at zero alpha, so no plate shows until the first refresh sets
// a real fill.
QColor clear()
{
    QColor c = Theme::color(Theme::ink);
    c.setAlphaF(0);
    return c;
}

} // namespace

TaveloButton::TaveloButton(QWidget* parent)
    : QAbstractButton(parent)
    , fill_(clear())
{
    installAccessibleFactory();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFont(Typography::font(Typography::TextStyle::body));
    // Each animation tick stores its value and repaints. paintEvent reads only scale_ and fill_,
    // never the animations themselves.
    connect(&scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        update();
    });
    connect(&fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.value<QColor>();
        update();
    });
    // Press and release animate with the press-style motion, which the reduce-motion setting
    // shapes. Theme and accessibility changes snap at once through Motion::none.
    const auto pressChange = [this] { refresh(TaveloPressStyle::pressMotion(Accessibility::shared().reduceMotion())); };
    connect(this, &QAbstractButton::pressed, this, pressChange);
    connect(this, &QAbstractButton::released, this, pressChange);
    connect(&Theme::notifier(), &Theme::changed, this, [this] { refresh(Motion::none()); });
    connect(&Accessibility::shared(), &Accessibility::changed, this, [this] { refresh(Motion::none()); });
}

// Snaps the fill and scale to the new look without animation.
void TaveloButton::setLook(Look look)
{
    look_ = look;
    refresh(Motion::none());
    updateGeometry();
}

void TaveloButton::setSymbol(const QString& name)
{
    symbol_ = name;
    updateGeometry();
    update();
}

void TaveloButton::setLabelColor(Theme::Color color)
{
    labelColor_ = color;
    update();
}

void TaveloButton::setLabelAlignment(Qt::Alignment alignment)
{
    labelAlignment_ = alignment;
    update();
}

void TaveloButton::setTrailingSymbol(const QString& name)
{
    trailingSymbol_ = name;
    updateGeometry();
    update();
}

void TaveloButton::setHorizontalPadding(int padding)
{
    horizontalPadding_ = padding;
    updateGeometry();
    update();
}

void TaveloButton::setDestructive(bool destructive)
{
    destructive_ = destructive;
    refresh(Motion::none());
}

QColor TaveloButton::labelColor() const
{
    // A prominent button sits on a solid accent or destructive plate, so its label uses white or
    // the on-accent colour instead of labelColor_.
    if (look_ == Look::prominent)
        return destructive_ ? QColor(Qt::white) : Theme::color(Theme::onAccent);
    return destructive_ ? Theme::destructive() : Theme::color(labelColor_);
}

void TaveloButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    // isAccessibleSelected is read before and after the change, so the event goes out only when
    // the state reported to assistive technology actually flips.
    const bool reported = isAccessibleSelected();
    selected_ = selected;
    refresh(Motion::none());
    if (reported != isAccessibleSelected())
        notifySelection();
}

void TaveloButton::setAccessibleSelected(bool selected)
{
    if (accessibleSelected_ == selected)
        return;
    const bool reported = isAccessibleSelected();
    accessibleSelected_ = selected;
    if (reported != isAccessibleSelected())
        notifySelection();
}

void TaveloButton::notifySelection()
{
    // The changed state has only its selected bit set, which tells assistive technology which
    // state to read again.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

double TaveloButton::displayedOpacity() const
{
    return TaveloPressStyle::opacity(state());
}

TaveloPressStyle::State TaveloButton::state() const
{
    TaveloPressStyle::State s;
    s.selected = selected_;
    s.enabled = isEnabled();
    s.pressed = isDown();
    s.hovering = hovering_;
    // Read afresh on each call, so a contrast change shows on the next refresh, which the
    // Accessibility signal triggers.
    s.increasedContrast = Accessibility::shared().increasedContrast();
    return s;
}

QColor TaveloButton::targetFill() const
{
    const TaveloPressStyle::State s = state();
    // The press look takes its whole fill from the shared press style.
    if (look_ == Look::press)
        return TaveloPressStyle::fill(s);
    // The other looks always show their plate; it deepens under the pointer.
    const bool prominent = look_ == Look::prominent;
    // On a prominent button the plate alpha is 1.0 at rest, 0.9 under the pointer and 0.8 pressed;
    // the other looks use ink at 0.06, 0.09 and 0.14. Pressed wins over hovering, and a disabled
    // button keeps the resting value.
    QColor c = prominent ? plateColor() : Theme::color(Theme::ink);
    if (prominent)
        c.setAlphaF(s.enabled && s.pressed ? 0.8f : s.enabled && s.hovering ? 0.9f : 1.0f);
    else
        c.setAlphaF(s.enabled && s.pressed ? 0.14f : s.enabled && s.hovering ? 0.09f : 0.06f);
    return c;
}

double TaveloButton::targetScale() const
{
    // Only the press look shrinks when pressed; every other look stays at full scale.
    if (look_ != Look::press)
        return 1.0;
    return TaveloPressStyle::scale(state(), Accessibility::shared().reduceMotion());
}

void TaveloButton::refresh(const Motion& motion)
{
    const QColor fill = targetFill();
    const double scale = targetScale();
    if (motion.isInstant()) {
        // Running animations are stopped first, so a late tick cannot overwrite the values set
        // here.
        fillAnimation_.stop();
        scaleAnimation_.stop();
        fill_ = fill;
        scale_ = scale;
        update();
        return;
    }
    animateTo(fillAnimation_, fill_, fill, motion);
    animateTo(scaleAnimation_, scale_, scale, motion);
}

void TaveloButton::animateTo(QVariantAnimation& animation, const QVariant& current, const QVariant& target,
                             const Motion& motion)
{
    // An animation already running towards the same target is left alone, so repeated refreshes do
    // not restart it. A value that already equals its target just stops the animation.
    if (animation.state() == QAbstractAnimation::Running && animation.endValue() == target)
        return;
    if (current == target) {
        animation.stop();
        return;
    }
    motion.run(animation, current, target);
}

// With neither text nor a trailing symbol, the padding is 7 px. A lone symbol then gives a
// sizeHint of 17 + 14 = 31 by 16 + 12 = 28.
int TaveloButton::sidePadding() const
{
    // A symbol alone sits in a near-square plate.
    return text().isEmpty() && trailingSymbol_.isEmpty() ? verticalPadding + 1 : horizontalPadding_;
}

double TaveloButton::cornerRadius() const
{
    return look_ == Look::press ? TaveloPressStyle::cornerRadius : borderedRadius;
}

// Adds the widths of the symbol, the text and the trailing symbol, with 6 px gaps between the
// parts present, rounds up and adds 1 px. For example, a symbol with 50.3 px of text gives 16 + 6
// + 50.3 = 72.3, which rounds to 73, plus 1 = 74. The height is the taller of the symbol and the
// text.
QSize TaveloButton::labelSizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 0;
    if (!symbol_.isEmpty())
        width += symbolSide;
    if (!text().isEmpty())
        width += (width > 0 ? labelSpacing : 0) + metrics.horizontalAdvance(text());
    if (!trailingSymbol_.isEmpty())
        width += labelSpacing + trailingSide;
    const double height = std::max(symbol_.isEmpty() ? 0.0 : symbolSide, text().isEmpty() ? 0.0 : metrics.height());
    return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height))};
}

QSize TaveloButton::sizeHint() const
{
    const QSize label = labelSizeHint();
    return {label.width() + 2 * sidePadding(), label.height() + 2 * verticalPadding};
}

QSize TaveloButton::minimumSizeHint() const
{
    // The minimum equals the preferred size, so layouts cannot squeeze the label.
    return sizeHint();
}

void TaveloButton::paintLabel(QPainter& painter, const QRectF& rect)
{
    QRectF area = rect;
    // The trailing symbol is pinned to the right edge and taken out of the area before the rest is
    // laid out.
    if (!trailingSymbol_.isEmpty()) {
        const QRectF trailing(area.right() - trailingSide, area.center().y() - trailingSide / 2.0, trailingSide,
                              trailingSide);
        Symbols::paint(painter, trailingSymbol_, trailing, Theme::color(Theme::inkSecondary));
        area.setRight(trailing.left() - labelSpacing);
    }
    const QColor color = labelColor();
    const QFontMetricsF metrics(font());
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double contentWidth = (symbol_.isEmpty() ? 0 : symbolSide + (text().isEmpty() ? 0 : labelSpacing)) + textWidth;
    // Centred content starts half its width left of centre. That width is capped at the area's
    // width, so oversized content starts at the left edge and the text is elided instead.
    qreal x = labelAlignment_ & Qt::AlignLeft ? area.left() : area.center().x() - std::min(contentWidth, area.width()) / 2;
    if (!symbol_.isEmpty()) {
        Symbols::paint(painter, symbol_, QRectF(x, area.center().y() - symbolSide / 2.0, symbolSide, symbolSide),
                       color);
        x += symbolSide + labelSpacing;
    }
    if (!text().isEmpty()) {
        painter.setPen(color);
        painter.setFont(font());
        const QRectF textRect(x, area.top(), std::max(0.0, area.right() - x), area.height());
        // The extra half pixel keeps text whose measured width equals the rect's width from being
        // elided.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, textRect.width() + 0.5);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

void TaveloButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The press-style opacity applies to the plate, the label and the focus ring alike.
    painter.setOpacity(displayedOpacity());
    const QRectF bounds = rect();
    // Scales about the centre, so a pressed button shrinks in place.
    if (scale_ != 1.0) {
        painter.translate(bounds.center());
        painter.scale(scale_, scale_);
        painter.translate(-bounds.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius(), cornerRadius());
    painter.fillPath(shape, fill_);
    // The label area is inset by the side padding, and by 6 px at the top and bottom.
    paintLabel(painter, bounds.adjusted(sidePadding(), verticalPadding, -sidePadding(), -verticalPadding));
    if (FocusRing::shown(this))
        FocusRing::paint(painter, bounds, cornerRadius(), plateColor());
}

QColor TaveloButton::plateColor() const
{
    // The other looks' plates are faint tints of the surface they sit on.
    if (look_ != Look::prominent)
        return Theme::color(Theme::surface);
    return destructive_ ? Theme::destructive() : Theme::color(Theme::accent);
}

bool TaveloButton::hitButton(const QPoint& pos) const
{
    // Hit testing uses the unscaled rounded shape, so clicks in the corners outside the plate do
    // not count.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    return shape.contains(QPointF(pos));
}

void TaveloButton::enterEvent(QEnterEvent* event)
{
    // hovering_ is set before refresh because state() reads it.
    hovering_ = true;
    refresh(TaveloPressStyle::hoverMotion(Accessibility::shared().reduceMotion()));
    QAbstractButton::enterEvent(event);
}

void TaveloButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    refresh(TaveloPressStyle::hoverMotion(Accessibility::shared().reduceMotion()));
    QAbstractButton::leaveEvent(event);
}

void TaveloButton::changeEvent(QEvent* event)
{
    // By the time EnabledChange arrives, isEnabled already holds the new value, so refresh snaps
    // to the correct fill and scale.
    if (event->type() == QEvent::EnabledChange)
        refresh(Motion::none());
    QAbstractButton::changeEvent(event);
}
