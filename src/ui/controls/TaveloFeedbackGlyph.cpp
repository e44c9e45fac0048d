/*
 * Shows a symbol that cross-fades into an accent checkmark whenever the caller's counter changes,
 * then back after a hold. setTrigger starts the change and (re)starts the single-shot hold timer,
 * whose timeout undoes it. setCompleted drives progress_ between 0 and 1 through the transition
 * animation, and paintEvent draws both glyphs weighted by progress_.
 */
#include "ui/controls/TaveloFeedbackGlyph.h"

#include "platform/Accessibility.h"
#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QPainter>

TaveloFeedbackGlyph::TaveloFeedbackGlyph(const QString& symbol, int trigger, int side, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , trigger_(trigger)
    , side_(side)
{
    setFixedSize(side, side);
    hold_.setSingleShot(true);
    hold_.setTimerType(Qt::PreciseTimer);
    hold_.setInterval(holdMs);
    // The hold's end is the only path back to the plain symbol.
    connect(&hold_, &QTimer::timeout, this, [this] { setCompleted(false); });
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TaveloFeedbackGlyph::setTrigger(int trigger)
{
    // An unchanged value does nothing, so passing the counter's current value to the constructor
    // shows no checkmark.
    if (trigger == trigger_)
        return;
    trigger_ = trigger;
    ++feedbackEvent_;
    // If the checkmark is already up, setCompleted returns at once, but the timer restart below
    // still pushes the return back by a full holdMs.
    setCompleted(true);
    hold_.start();
}

void TaveloFeedbackGlyph::setCompleted(bool completed)
{
    if (completed_ == completed)
        return;
    completed_ = completed;
    // With reduce motion the symbol changes at once.
    const bool reduce = Accessibility::shared().reduceMotion();
    const Motion motion = reduce ? Motion::none() : Motion::stateFlip(false);
    motion.run(transition_, progress_, completed ? 1.0 : 0.0);
    if (motion.isInstant()) {
        progress_ = completed ? 1.0 : 0.0;
        update();
    }
}

QSize TaveloFeedbackGlyph::sizeHint() const
{
    return {side_, side_};
}

void TaveloFeedbackGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double glyph = side_ * 0.58;
    const QPointF centre = QRectF(rect()).center();
    // The replacement: the outgoing symbol shrinks and fades as the incoming grows.
    const auto draw = [&](const QString& name, const QColor& color, double visible) {
        if (visible <= 0)
            return;
        // A hidden glyph would be at 70% size; at progress 0.5 both glyphs are drawn at 0.85 of
        // the glyph size and at half opacity.
        const double s = glyph * (0.7 + 0.3 * visible);
        painter.setOpacity(visible);
        Symbols::paint(painter, name, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), color);
    };
    draw(symbol_, Theme::color(Theme::ink), 1.0 - progress_);
    draw(QStringLiteral("checkmark"), Theme::color(Theme::accent), progress_);
}
