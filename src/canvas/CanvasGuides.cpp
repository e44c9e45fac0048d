/*
 * Draws and animates the canvas's two centre guides. opacity_ fades the pair in and out, while
 * mixX_ and mixY_ blend one line each from dashed grey to solid accent. Every value change emits
 * changed, and paint reads the current values. setDragging drives visibility, with hide_ delaying
 * the fade-out; under reduced motion the hide skips that wait.
 */
#include "canvas/CanvasGuides.h"

#include "platform/Accessibility.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

namespace {

constexpr double snappedWidth = 1.2;
constexpr double restingWidth = 0.7;
constexpr double restingAlpha = 0.5;
constexpr double dash = 4; // on and off, in pixels

bool reduceMotion()
{
    return Accessibility::shared().reduceMotion();
}

// A value that is not valid reads as 0, meaning hidden and dashed.
double value(const QVariantAnimation& animation)
{
    const QVariant v = animation.currentValue();
    return v.isValid() ? v.toDouble() : 0.0;
}

QPen linePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// One guide: the dashed resting line fading into the solid accent one as
// `mix` goes from 0 to 1.
void paintLine(QPainter& painter, const QLineF& line, double mix)
{
    if (mix < 1) {
        QColor color = Theme::color(Theme::inkSecondary);
        color.setAlphaF(restingAlpha * (1 - mix));
        QPen pen = linePen(color, restingWidth);
        // Dash lengths count in pen widths: at width 0.7, 4 / 0.7 ≈ 5.7 widths gives 4-pixel
        // dashes and gaps.
        pen.setDashPattern({dash / restingWidth, dash / restingWidth}); // in pen widths
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawLine(line);
    }
    if (mix > 0) {
        QColor color = Theme::color(Theme::accent);
        color.setAlphaF(mix);
        painter.setPen(linePen(color, snappedWidth));
        painter.drawLine(line);
    }
}

} // namespace

CanvasGuides::CanvasGuides(QObject* parent)
    : QObject(parent)
{
    // Start and end at 0, so value() reads 0 before any animation has run.
    for (QVariantAnimation* animation : {&opacity_, &mixX_, &mixY_}) {
        animation->setStartValue(0.0);
        animation->setEndValue(0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, &CanvasGuides::changed);
    }
    hide_.setSingleShot(true);
    connect(&hide_, &QTimer::timeout, this, [this] { show(false); });
}

void CanvasGuides::setDragging(bool dragging)
{
    if (dragging == dragging_)
        return;
    dragging_ = dragging;
    hide_.stop(); // a new drag within the wait keeps the guides up
    if (dragging)
        show(true);
    else if (reduceMotion())
        show(false);
    else
        hide_.start(hideDelayMs);
}

void CanvasGuides::show(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // Starts from the current opacity, so a reversal mid-fade carries on from where it is instead
    // of jumping.
    Motion::stateFlip(reduceMotion()).run(opacity_, opacity(), visible ? 1.0 : 0.0);
}

void CanvasGuides::setSnapped(bool x, bool y)
{
    const Motion motion = Motion::stateFlip(reduceMotion());
    if (x != snapX_) {
        snapX_ = x;
        // Each axis animates only when its own state flips, so a steady snap does not restart its
        // blend.
        motion.run(mixX_, value(mixX_), x ? 1.0 : 0.0);
    }
    if (y != snapY_) {
        snapY_ = y;
        motion.run(mixY_, value(mixY_), y ? 1.0 : 0.0);
    }
}

double CanvasGuides::opacity() const
{
    return value(opacity_);
}

void CanvasGuides::paint(QPainter& painter, QSizeF size) const
{
    const double alpha = opacity();
    // Fully faded guides draw nothing.
    if (alpha <= 0)
        return;
    const double W = size.width();
    const double H = size.height();
    painter.save();
    // Multiplied into the painter's own opacity, so a fade already set by the caller still
    // applies.
    painter.setOpacity(painter.opacity() * alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLine(painter, QLineF(W * 0.5, 0, W * 0.5, H), value(mixX_));
    paintLine(painter, QLineF(0, H * 0.5, W, H * 0.5), value(mixY_));
    painter.restore();
}
