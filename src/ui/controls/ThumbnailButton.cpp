/*
 * A checkable photo cell: an EditedThumbnail child placed inside a square cell, an optional pick
 * badge at the cell's top-right, and a painted surface, accent border and focus ring. Marking the
 * cell changes its check state and animates scale_ toward the look's markedScale. Every scale step
 * goes through place, which recomputes the scaled cell, moves the thumbnail and badge, and
 * repaints. Context menus are not shown here; they are requested through a signal that carries a
 * global position.
 */
#include "ui/controls/ThumbnailButton.h"

#include "platform/Accessibility.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/style/FocusRing.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr double appearScale = 0.6;
constexpr int badgeSymbol = 20;
constexpr int badgePadding = 6;
// The swell lasts 300 ms. bounceGrowth sets the peak size: sin(pi * 0.5) = 1, so the 20-pixel
// symbol is 24 pixels halfway through.
constexpr int bounceMs = 300;
constexpr double bounceGrowth = 0.2;
// On the 32-pixel badge at rest, the ring's radius is 8, around the centre at 16.
constexpr double ringRadius = 0.4; // of the badge's side: the ring lies on whole pixels at rest
constexpr double ringWidth = 2;

// The pick mark: a filled accent check when picked, an empty ring otherwise,
// on a surface-coloured disc so it reads over any photo.
class PickBadge : public QWidget {
public:
    explicit PickBadge(QAbstractButton* cell)
        : QWidget(cell)
        , cell_(cell)
    {
        setObjectName(QStringLiteral("pick-badge"));
        // Mouse events pass through to the cell below, so clicks on the badge still toggle the
        // cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(badgeSymbol + 2 * badgePadding, badgeSymbol + 2 * badgePadding);
        bounce_.setDuration(bounceMs);
        bounce_.setStartValue(0.0);
        bounce_.setEndValue(1.0);
        connect(&bounce_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // A short swell of the symbol each time the pick changes.
    void bounce()
    {
        // With reduce motion, only a repaint shows the new state.
        if (Accessibility::shared().reduceMotion())
            return update();
        // Restarts from zero, also when a bounce is still running.
        bounce_.stop();
        bounce_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At rest t is 0, so the symbol is drawn at badgeSymbol.
        const double t = bounce_.state() == QAbstractAnimation::Running ? bounce_.currentValue().toDouble() : 0.0;
        const double side = badgeSymbol * (1 + bounceGrowth * std::sin(std::numbers::pi * t));
        const QRectF symbol(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(Theme::surface));
        // The backing disc is inset 2 pixels from the symbol's square.
        painter.drawEllipse(symbol.adjusted(2, 2, -2, -2));
        if (cell_->isChecked()) {
            Symbols::paint(painter, QStringLiteral("checkmark.circle.fill"), symbol, Theme::color(Theme::accent));
            return;
        }
        // The empty ring two pixels wide: the symbol's hairline stroke all but
        // vanished on the dark surface.
        const double ring = side * ringRadius;
        painter.setPen(QPen(Theme::color(Theme::inkSecondary), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(symbol.center(), ring, ring);
    }

private:
    QAbstractButton* cell_;
    QVariantAnimation bounce_;
};

} // namespace

ThumbnailButton::ThumbnailButton(const PhotoItem& item, const Look& look, QWidget* parent, ThumbnailCache* cache)
    : QAbstractButton(parent)
    , look_(look)
    , thumbnail_(new EditedThumbnail(item, this, cache))
{
    setCheckable(true);
    // A click focuses the cell, so the menu key then opens its menu.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(item.name);
    if (look_.badge)
        badge_ = new PickBadge(this);
    connect(&scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        // place moves the children and repaints at the new scale.
        place();
    });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // targetScale depends on reduce motion, so a change of that setting jumps the cell to its new
    // size.
    connect(&Accessibility::shared(), &Accessibility::changed, this,
            [this] { Motion::none().run(scaleAnimation_, scale_, targetScale()); });
}

const PhotoItem& ThumbnailButton::item() const
{
    return thumbnail_->item();
}

void ThumbnailButton::setItem(const PhotoItem& item)
{
    thumbnail_->setItem(item);
    setAccessibleName(item.name);
}

double ThumbnailButton::targetScale() const
{
    // A checked cell takes markedScale only while motion is allowed; with reduce motion every cell
    // stays at full size.
    return isChecked() && !Accessibility::shared().reduceMotion() ? look_.markedScale : 1.0;
}

void ThumbnailButton::setMarked(bool marked, const Motion& motion)
{
    // No change means no bounce and no animation.
    if (marked == isChecked())
        return;
    setChecked(marked);
    if (badge_)
        static_cast<PickBadge*>(badge_)->bounce();
    motion.run(scaleAnimation_, scale_, targetScale());
    update();
}

void ThumbnailButton::appear(const Motion& motion)
{
    // An instant appearance leaves the current scale untouched.
    if (motion.isInstant())
        return;
    // Starts at 60% of the target: with a markedScale of 0.9, a marked cell grows from 0.54.
    scale_ = appearScale * targetScale();
    place();
    motion.run(scaleAnimation_, scale_, targetScale());
}

QRectF ThumbnailButton::cellRect() const
{
    // Square and centred, also while a container narrows the button away.
    const QRectF inner = QRectF(rect()).adjusted(look_.overflow, look_.overflow, -look_.overflow, -look_.overflow);
    // Clamped to zero when the overflow inset exceeds the widget's size.
    const double side = std::max(0.0, std::min(inner.width(), inner.height()));
    return QRectF(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
}

QRectF ThumbnailButton::scaledCell() const
{
    const QRectF cell = cellRect();
    const QSizeF size = cell.size() * scale_;
    return QRectF(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void ThumbnailButton::place()
{
    const QRectF cell = scaledCell();
    // The padding scales with the cell, so the thumbnail shrinks in proportion.
    const double inset = look_.padding * scale_;
    thumbnail_->setGeometry(cell.adjusted(inset, inset, -inset, -inset).toAlignedRect());
    // Pins the badge's top-right corner to the scaled cell's, rounded to whole pixels.
    if (badge_)
        badge_->move(int(std::lround(cell.right() - badge_->width())), int(std::lround(cell.top())));
    update();
}

void ThumbnailButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void ThumbnailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = scaledCell();
    const double radius = look_.cornerRadius * scale_;
    if (look_.surface) {
        QPainterPath shape;
        shape.addRoundedRect(cell, radius, radius);
        painter.fillPath(shape, Theme::color(Theme::surface));
    }
    if (isChecked()) {
        // Stroked inside the cell's edge.
        const double w = look_.borderWidth;
        painter.setPen(QPen(Theme::color(Theme::accent), w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cell.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max(0.0, radius - w / 2),
                                std::max(0.0, radius - w / 2));
    }
    // On the chosen cell the ring goes inside its accent border.
    if (FocusRing::shown(this))
        FocusRing::paint(painter, cell, radius, Theme::color(isChecked() ? Theme::accent : Theme::surface));
}

void ThumbnailButton::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens on the cell, wherever the pointer is.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    emit contextMenuRequested(keyboard ? mapToGlobal(rect().center()) : event->globalPos());
    // Accepting the event keeps it from propagating to the parent.
    event->accept();
}
