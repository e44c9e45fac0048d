/*
 * Paints three concentric layers whose sizes all follow one progress value, from their start
 * scales at 0 to full size at 1. setCelebrating passes the animation and the current progress to a
 * Motion, which moves progress_ through valueChanged, and paintEvent reads it on every frame.
 */
#include "export/success/SuccessBadge.h"

#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QPainter>

namespace {

// Each layer's scale before the celebration starts.
constexpr double outerStart = 0.4;
constexpr double innerStart = 0.2;
constexpr double symbolStart = 0.01;

// Linear from start to 1. For example, the outer layer at progress 0.5 is drawn at 0.4 + 0.6·0.5 =
// 0.7 of its size; progress above 1 from a spring grows a layer past full size.
double scaleAt(double start, double progress)
{
    return start + (1 - start) * progress;
}

} // namespace

SuccessBadge::SuccessBadge(const QString& symbol, const Sizes& sizes, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , sizes_(sizes)
{
    // Fixed to the hint, so layouts never stretch the badge and the room for overshoot is kept.
    setFixedSize(sizeHint());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

void SuccessBadge::setCelebrating(bool celebrate, bool reduced)
{
    const Motion motion = reduced ? Motion::easeInOut(0.2) : Motion::spring(0.55, 0.72);
    motion.run(animation_, progress_, celebrate ? 1.0 : 0.0);
}

QSize SuccessBadge::sizeHint() const
{
    // Room for the spring's overshoot.
    return {sizes_.outer + 8, sizes_.outer + 8};
}

void SuccessBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    auto disc = [&](double diameter, const QColor& color) {
        const double r = diameter / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, r, r);
    };
    QColor halo = Theme::color(Theme::accent);
    halo.setAlphaF(0.14);
    disc(sizes_.outer * scaleAt(outerStart, progress_), halo);
    disc(sizes_.inner * scaleAt(innerStart, progress_), Theme::color(Theme::accent));
    const double side = sizes_.symbol * scaleAt(symbolStart, progress_);
    Symbols::paint(painter, symbol_, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)),
                   Theme::color(Theme::onAccent));
}
