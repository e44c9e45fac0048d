/*
 * Paints a checkable button as a sliding switch. position_ runs from 0 (off) to 1 (on) and sets
 * both the knob's place and the capsule's colour. A toggle animates it through slide_, while
 * checkStateSet jumps it straight to the checked state.
 */
#include "ui/controls/TaveloToggle.h"

#include "platform/Accessibility.h"
#include "ui/style/FocusRing.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSize trackSize{38, 22};
constexpr double knobInset = 2;
// Room around the capsule for the focus ring and a gap that keeps it apart
// from the capsule, whatever the capsule's colour.
constexpr int ringRoom = int(FocusRing::width) + 1;

} // namespace

TaveloToggle::TaveloToggle(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // TabFocus only: a click does not take focus, so the ring comes from keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A hidden switch jumps without animating; a visible one uses stateFlip, passing it the
        // reduce-motion setting.
        const Motion motion = isVisible() ? Motion::stateFlip(Accessibility::shared().reduceMotion()) : Motion::none();
        motion.run(slide_, position_, on ? 1.0 : 0.0);
        if (motion.isInstant()) {
            position_ = on ? 1.0 : 0.0;
            update();
        }
    });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize TaveloToggle::sizeHint() const
{
    // The track plus ringRoom on every side, so the focus ring drawn outside the capsule stays
    // inside the widget.
    return trackSize + QSize(2 * ringRoom, 2 * ringRoom);
}

bool TaveloToggle::hitButton(const QPoint& pos) const
{
    // The whole widget, margin included, answers clicks, not only the capsule.
    return rect().contains(pos);
}

void TaveloToggle::checkStateSet()
{
    // A programmatic change (possibly under a signal blocker) jumps there.
    slide_.stop();
    // Set after the stop, so a running slide cannot write an old value over this jump.
    position_ = isChecked() ? 1.0 : 0.0;
    update();
}

void TaveloToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track(QPointF((width() - trackSize.width()) / 2.0, (height() - trackSize.height()) / 2.0),
                       QSizeF(trackSize));
    QColor off = Theme::color(Theme::ink);
    off.setAlphaF(0.16f);
    const QColor on = Theme::color(Theme::accent);
    // Each channel, alpha included, is mixed linearly: at position 0.5 the alpha is halfway
    // between 0.16 and the accent's alpha.
    const QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * position_,
                                         off.greenF() + (on.greenF() - off.greenF()) * position_,
                                         off.blueF() + (on.blueF() - off.blueF()) * position_,
                                         off.alphaF() + (on.alphaF() - off.alphaF()) * position_);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(capsule, fill);

    const double knob = track.height() - 2 * knobInset;
    // 22 - 4 gives an 18-pixel knob, and 38 - 4 - 18 gives a 16-pixel travel, so at position 0.5
    // the knob's left edge sits 10 pixels right of the track's left edge.
    const double travel = track.width() - 2 * knobInset - knob;
    const QRectF knobRect(track.left() + knobInset + travel * position_, track.top() + knobInset, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    if (FocusRing::shown(this)) {
        // Full opacity, so the ring shows at full strength also on a disabled switch.
        painter.setOpacity(1);
        FocusRing::paint(painter, track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom),
                         track.height() / 2 + ringRoom, Theme::color(Theme::surface));
    }
}
