/*
 * Draws one template gallery card as a button: a rounded tile holding the thumbnail's picture, a
 * check badge that fades with selection, and the elided title below. The card keeps its
 * thumbnail's area and pixel ratio in step at construction, on each show and on each paint, and
 * turns the thumbnail on while shown and off while hidden. The thumbnail's changed signal repaints
 * the card. Selection starts badgeFade_, whose values land in badgeOpacity_, which paintLabel
 * reads to decide whether and how strongly to draw the badge.
 */
#include "panels/templates/TemplateCard.h"

#include "panels/templates/TemplateThumbnail.h"
#include "platform/Accessibility.h"
#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double tileRadius = 12;
constexpr int titleSpacing = 6;
constexpr double badgeSymbol = 13;
constexpr double badgePadding = 4;

QFont titleFont(bool selected)
{
    return Typography::font(Typography::TextStyle::caption, selected ? QFont::DemiBold : QFont::Normal);
}

} // namespace

TemplateCard::TemplateCard(EditorModel& model, QWidget* parent)
    : TaveloButton(parent)
    , thumbnail_(new TemplateThumbnail(model, this))
{
    setHorizontalPadding(0);
    // Measured with the selected, demibold title font, so one fixed height fits both title
    // weights.
    const int titleHeight = static_cast<int>(std::ceil(QFontMetricsF(titleFont(true)).height()));
    // Width 100; height is 116 + 6 + the title line, e.g. 138 for a 16-pixel line.
    setFixedSize(cardWidth, tileHeight + titleSpacing + titleHeight);
    followPixelRatio();
    // qOverload picks the argument-free update slot, so each new thumbnail picture schedules a
    // repaint.
    connect(thumbnail_, &TemplateThumbnail::changed, this, qOverload<>(&QWidget::update));
    connect(&badgeFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        badgeOpacity_ = value.toDouble();
        update();
    });
}

void TemplateCard::setSelected(bool selected)
{
    // An unchanged selection leaves the running fade alone.
    if (selected == isSelected())
        return;
    TaveloButton::setSelected(selected);
    // A hidden card is given Motion::none instead of the flip; a visible one passes the
    // reduce-motion setting to stateFlip.
    const Motion motion = isVisible() ? Motion::stateFlip(Accessibility::shared().reduceMotion()) : Motion::none();
    motion.run(badgeFade_, badgeOpacity_, selected ? 1.0 : 0.0);
}

void TemplateCard::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
}

QRectF TemplateCard::tileRect()
{
    // Centred across the card: (100 - 96) / 2 puts the tile from x 2 to 98, from the top edge
    // down.
    return QRectF((cardWidth - tileWidth) / 2.0, 0, tileWidth, tileHeight);
}

QSize TemplateCard::labelSizeHint() const
{
    // The label is the whole card, since paintLabel lays out the tile and title across it.
    return size();
}

void TemplateCard::showEvent(QShowEvent* event)
{
    TaveloButton::showEvent(event);
    followPixelRatio();
    // The thumbnail only draws while shown; going active lets it catch up on inputs changed while
    // hidden.
    thumbnail_->setActive(true);
}

void TemplateCard::followPixelRatio()
{
    // A window moved to a screen of another scale, or a scale changed under
    // it, only repaints: the tile is drawn again at the ratio it paints at.
    thumbnail_->setArea(QSizeF(tileWidth - 2 * tilePadding, tileHeight - 2 * tilePadding), devicePixelRatioF());
}

void TemplateCard::hideEvent(QHideEvent* event)
{
    TaveloButton::hideEvent(event);
    thumbnail_->setActive(false);
}

void TemplateCard::paintLabel(QPainter& painter, const QRectF&)
{
    // A repaint after a scale change picks up the new ratio here; setArea returns at once when
    // nothing differs.
    followPixelRatio();
    paintTile(painter);
    if (badgeOpacity_ > 0)
        paintSelection(painter);

    const QFont font = titleFont(isSelected());
    painter.setFont(font);
    painter.setPen(Theme::color(isSelected() ? Theme::ink : Theme::inkSecondary));
    const QRectF title(0, tileHeight + titleSpacing, cardWidth, QFontMetricsF(font).height());
    // Elided to the card width, so a long title ends in an ellipsis instead of running off the
    // card.
    painter.drawText(title, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, cardWidth));
}

void TemplateCard::paintTile(QPainter& painter) const
{
    // Qt does not antialias clip paths: the tile is composed on its own and
    // laid down through a rounded path instead.
    const qreal ratio = devicePixelRatioF();
    // Built in device pixels: at ratio 2 the 96 by 116 tile becomes 192 by 232.
    QImage layer(QSize(tileWidth, tileHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Theme::color(Theme::surfaceMuted));
    const QImage& tile = thumbnail_->image();
    if (!tile.isNull()) {
        QPainter tilePainter(&layer);
        // After scaling, the thumbnail's logical drawingRect, shifted by the 8-pixel padding,
        // lands on device pixels.
        tilePainter.scale(ratio, ratio);
        tilePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        tilePainter.drawImage(thumbnail_->drawingRect().translated(tilePadding, tilePadding), tile);
    }
    const QRectF bounds = tileRect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, tileRadius, tileRadius);
    QBrush brush(layer);
    // Scales the layer back to logical size and shifts it to the tile's left edge (x 2), so its
    // pixels line up with the rounded path.
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio) * QTransform::fromTranslate(bounds.left(), 0));
    painter.fillPath(shape, brush);
}

void TemplateCard::paintSelection(QPainter& painter) const
{
    // The accent frame is the grid's travelling mark; the card draws the badge.
    const QRectF bounds = tileRect();
    // 13 + 2 × 4 = 21: a 21-pixel circle flush with the tile's bottom-right corner.
    const double side = badgeSymbol + 2 * badgePadding;
    const QRectF badge(bounds.right() - side, bounds.bottom() - side, side, side);
    painter.save();
    // Multiplied into the painter's current opacity instead of replacing it.
    painter.setOpacity(painter.opacity() * badgeOpacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::surface));
    painter.drawEllipse(badge);
    Symbols::paint(painter, QStringLiteral("checkmark.circle.fill"),
                   badge.adjusted(badgePadding, badgePadding, -badgePadding, -badgePadding),
                   Theme::color(Theme::accent));
    painter.restore();
}
