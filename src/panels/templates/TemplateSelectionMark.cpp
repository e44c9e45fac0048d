/*
 * Keeps one accent outline over the tile of whichever card it follows, as a sibling laid above the
 * cards in their shared parent. follow moves its event filter from the old card to the new one,
 * then either places the mark at once or animates travel_ from its current geometry to the new
 * tile. While no travel runs, the filter re-places the mark whenever the followed card moves or
 * resizes. Painting strokes a rounded frame just inside the widget, dimmed while disabled.
 */
#include "panels/templates/TemplateSelectionMark.h"

#include "panels/templates/TemplateCard.h"
#include "platform/Accessibility.h"
#include "ui/style/Motion.h"
#include "ui/style/TaveloPressStyle.h"
#include "ui/style/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double tileRadius = 12;
constexpr double lineWidth = 2;

} // namespace

TemplateSelectionMark::TemplateSelectionMark(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("template-selection"));
    // Clicks fall through to the card beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays hidden until follow hands it a card.
    hide();
    connect(&travel_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(value.toRect()); });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QRect TemplateSelectionMark::target() const
{
    if (!card_)
        return {};
    const QRect tile = TemplateCard::tileRect().toAlignedRect();
    // Tile (2, 0, 96, 116) mapped from card coordinates into the parent's; mapTo needs the parent
    // to be an ancestor of the card.
    return QRect(card_->mapTo(parentWidget(), tile.topLeft()), tile.size());
}

void TemplateSelectionMark::follow(QWidget* card)
{
    if (card == card_)
        return;
    if (card_)
        card_->removeEventFilter(this);
    // Read before card_ changes: a mark that had no card or was hidden jumps instead of
    // travelling.
    const bool wasShown = card_ && isVisible();
    card_ = card;
    if (!card_) {
        travel_.stop();
        hide();
        return;
    }
    card_->installEventFilter(this);
    raise();
    if (!wasShown) {
        travel_.stop();
        setGeometry(target());
        show();
        return;
    }
    // Reduce motion: the mark is taken off the old card and drawn on the new one.
    const bool reduceMotion = Accessibility::shared().reduceMotion();
    const Motion motion = reduceMotion ? Motion::none() : Motion::stateFlip(false);
    // Starts from the current geometry, so a travel cut short resumes from where the mark stands.
    motion.run(travel_, geometry(), target());
}

void TemplateSelectionMark::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

bool TemplateSelectionMark::eventFilter(QObject* watched, QEvent* event)
{
    // The grid moved the card (a resize of the column): the mark goes with it.
    if (watched == card_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && travel_.state() != QAbstractAnimation::Running)
        setGeometry(target());
    return QWidget::eventFilter(watched, event);
}

void TemplateSelectionMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(TaveloPressStyle::disabledOpacity);
    QPainterPath mark;
    const double inset = lineWidth / 2;
    // The 2-pixel pen is centred on the path, so a 1-pixel inset keeps it inside the widget and a
    // radius of 11 follows the tile's 12.
    mark.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), tileRadius - inset,
                        tileRadius - inset);
    painter.setPen(QPen(Theme::color(Theme::accent), lineWidth));
    painter.drawPath(mark);
}
