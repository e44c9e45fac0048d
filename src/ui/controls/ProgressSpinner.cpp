/*
 * Draws a 270-degree arc centred in the widget and spins it with a looping animation; each
 * animation value triggers a repaint. The animation starts in showEvent and stops in hideEvent.
 */
#include "ui/controls/ProgressSpinner.h"

#include "ui/style/Theme.h"

#include <QPainter>

namespace {

constexpr double diameter = 20;
constexpr double lineWidth = 2.2;
constexpr int turnMs = 900;
constexpr int arcDegrees = 270;

} // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent)
    : QWidget(parent)
{
    // The spinner ignores the mouse, so whatever it is laid over still receives clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(turnMs);
    // A loop count of -1 repeats without end, one full turn every turnMs.
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2, diameter, diameter);
    QPen pen(Theme::color(Theme::inkSecondary), lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double angle = turn_.currentValue().toDouble();
    // Qt angles run anticlockwise in 1/16 degree; turn clockwise.
    painter.drawArc(box, int(-angle * 16), arcDegrees * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    turn_.stop();
    QWidget::hideEvent(event);
}
