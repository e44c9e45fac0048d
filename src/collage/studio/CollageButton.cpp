/*
 * Draws a press button's whole face through an installed painter callback rather than a standard
 * label, and sizes it from a stored preferred size (44×44 unless set). The static helpers supply
 * reusable drawing: a two-state capsule chip, a cropped thumbnail with a muted placeholder, and a
 * spinner arc. The callbacks run on every paint, so whatever a chip reads (title, on-state) is
 * current only after the owner calls update().
 */
#include "collage/studio/CollageButton.h"

#include "imaging/render/ImageDrawing.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QPainter>

CollageButton::CollageButton(QWidget* parent) : TaveloButton(parent)
{
    setHorizontalPadding(0);
}

void CollageButton::setLabelPainter(Painter painter)
{
    painter_ = std::move(painter);
    // Repaints at once so the new painter is visible without waiting for another paint.
    update();
}

void CollageButton::setPreferredSize(QSize size)
{
    preferred_ = size;
    // Tells layouts to ask sizeHint() again, since the preferred size is what it returns.
    updateGeometry();
}

QSize CollageButton::sizeHint() const
{
    return preferred_;
}

QSize CollageButton::minimumSizeHint() const
{
    // Width may shrink to 24 px at most but never grows: a preferred 120×32 gives a minimum of
    // 24×32, while 20×20 stays 20×20. Height never shrinks.
    return QSize(std::min(preferred_.width(), 24), preferred_.height());
}

void CollageButton::paintLabel(QPainter& painter, const QRectF&)
{
    // The base class's rect is ignored and the whole widget is handed over; with no painter set,
    // nothing is drawn.
    if (painter_)
        painter_(painter, QRectF(rect()));
}

CollageButton::Painter CollageButton::chip(std::function<QString()> title, std::function<bool()> on)
{
    return [title = std::move(title), on = std::move(on)](QPainter& painter, const QRectF& bounds) {
        const bool active = on();
        // Inset by 1 px on each side; a corner radius of half the height gives fully round ends.
        const QRectF capsule = bounds.adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(active ? Theme::ink : Theme::surfaceMuted));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(Theme::color(active ? Theme::surface : Theme::ink));
        painter.setFont(Typography::font(Typography::TextStyle::footnote, active ? QFont::DemiBold : QFont::Normal));
        painter.drawText(capsule, Qt::AlignCenter, title());
    };
}

void CollageButton::paintThumbnail(QPainter& painter, const QImage& image, const QRectF& bounds)
{
    if (image.isNull())
        painter.fillRect(bounds, Theme::color(Theme::surfaceMuted));
    else
        ImageDrawing::draw(painter, image, ImageDrawing::aspectFill(image.size(), bounds), bounds);
}

void CollageButton::paintSpinner(QPainter& painter, QPointF centre, double radius, const QColor& colour)
{
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: the arc starts at 12 o'clock and runs 270°
    // anticlockwise, leaving a quarter gap.
    painter.drawArc(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), 90 * 16, 270 * 16);
}
