/*
 * Draws one photo in a rounded shape on a layered shadow and animates its entrance by blending
 * between two RewardEntrance appearances. setActive takes what is drawn now as from_, asks the
 * entrance for to_, and runs a 0-to-1 QVariantAnimation, after the delay_ timer when there is a
 * delay. Each animation value blends from_ and to_ into shown_, which paintEvent reads. showAtRest
 * skips all of this. A downscaled copy of the image is cached for painting so a large photo is not
 * resampled on every frame.
 */
#include "export/success/RewardThumbnail.h"

#include "ui/style/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double cornerRadius = 4;

} // namespace

RewardThumbnail::RewardThumbnail(const QImage& image, int index, const Look& look, QWidget* parent)
    : QWidget(parent)
    , image_(image)
    , look_(look)
    , entrance_{false, index, false}
    , progress_(new QVariantAnimation(this))
{
    // Starts at the inactive appearance because entrance_.active is false, so the thumbnail is
    // invisible until setActive or showAtRest.
    from_ = to_ = shown_ = entrance_.appearance();
    connect(progress_, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        // With a spring curve t can exceed 1, so shown_ briefly overshoots to_.
        shown_ = RewardEntrance::blend(from_, to_, t.toDouble());
        update();
    });
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, progress_, [this] { progress_->start(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RewardThumbnail::setActive(bool active, bool reduced)
{
    entrance_.active = active;
    entrance_.reduced = reduced;
    delay_.stop();
    progress_->stop();
    // Blends from what is drawn now rather than from the old target, so interrupting an entrance
    // reverses without a jump.
    from_ = shown_;
    to_ = entrance_.appearance();
    const Motion motion = entrance_.motion();
    progress_->setStartValue(0.0);
    progress_->setEndValue(1.0);
    progress_->setDuration(motion.durationMs);
    progress_->setEasingCurve(motion.curve);
    // Reduced motion has a delay of 0 and starts at once; full motion waits according to the
    // index, for example 220 ms for index 1.
    if (entrance_.delayMs() > 0)
        delay_.start(entrance_.delayMs());
    else
        progress_->start();
}

void RewardThumbnail::showAtRest()
{
    delay_.stop();
    progress_->stop();
    entrance_.active = true;
    // entrance_.reduced stays as it was; with active set, appearance() ignores it.
    from_ = to_ = shown_ = entrance_.appearance();
    update();
}

void RewardThumbnail::setMaxHeight(int maxHeight)
{
    if (look_.maxHeight == maxHeight)
        return;
    look_.maxHeight = maxHeight;
    updateGeometry();
    update();
}

QSize RewardThumbnail::sizeHint() const
{
    // The image fitted into maxWidth × maxHeight plus the shadow margin; for example, 3000×2000
    // with the default look gives 225×150, hinted as 241×166.
    const QSize size = image_.size().scaled(QSize(look_.maxWidth, look_.maxHeight), Qt::KeepAspectRatio);
    return size + QSize(2 * margin, 2 * margin);
}

QRectF RewardThumbnail::imageRect() const
{
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    // The widget may be laid out taller than its hint, and this cap keeps the picture within
    // maxHeight even then.
    if (size.height() > look_.maxHeight)
        size.scale(QSizeF(size.width(), look_.maxHeight), Qt::KeepAspectRatio);
    QRectF r(QPointF(), size);
    r.moveCenter(area.center());
    return r;
}

void RewardThumbnail::paintEvent(QPaintEvent*)
{
    // Fully transparent frames skip all painting, the shadow included.
    if (image_.isNull() || shown_.opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(shown_.opacity);

    const QRectF target = imageRect();
    // Translating before rotating and scaling makes both pivot on the image centre, moved by the
    // entrance offset.
    painter.translate(target.center() + shown_.offset);
    painter.rotate(shown_.rotation);
    painter.scale(shown_.scale, shown_.scale);
    const QRectF local(-target.width() / 2, -target.height() / 2, target.width(), target.height());

    QPainterPath path;
    path.addRoundedRect(local, cornerRadius, cornerRadius);
    // A soft shadow: rings of falling strength around the offset shape.
    painter.save();
    painter.setPen(Qt::NoPen);
    // About two rings per pixel of radius: radius 4 gives 8 rings, each at alpha 0.12·2/9 ≈ 0.027.
    const int rings = std::max(1, int(std::lround(look_.shadowRadius * 2)));
    // Drawn from the largest ring inward; the translucent rings stack, so the shadow is darkest
    // near the shape and fades outward.
    for (int k = rings; k >= 1; --k) {
        const double grow = look_.shadowRadius * k / rings;
        QColor color(0, 0, 0);
        color.setAlphaF(look_.shadowOpacity * 2.0 / (rings + 1));
        painter.setBrush(color);
        // Shifted 2 px down, so the shadow falls below the picture.
        painter.drawRoundedRect(local.translated(0, 2).adjusted(-grow, -grow, grow, grow), cornerRadius + grow,
                                cornerRadius + grow);
    }
    painter.restore();

    // Shrunk once per size, so the brush never aliases a large photo.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (target.size() * dpr).toSize();
    // Rescaled only when nothing is cached yet, or when the drawn pixel size changed and the
    // source is wider than it; a source narrower than the target is used as it is and never
    // upscaled.
    if (scaled_.isNull() || (scaled_.size() != pixels && image_.width() > pixels.width()))
        scaled_ = image_.width() > pixels.width()
                      ? image_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : image_;
    QBrush brush(scaled_);
    QTransform toLocal;
    toLocal.translate(local.left(), local.top());
    // Maps the cached pixels exactly onto local, so the brush fills the rounded shape whatever
    // size scaled_ has.
    toLocal.scale(local.width() / scaled_.width(), local.height() / scaled_.height());
    brush.setTransform(toLocal);
    painter.fillPath(path, brush);
    if (look_.outline) {
        // The 0.5 width is in the painter's transformed units, so the outline scales with the
        // entrance's scale.
        painter.setPen(QPen(Theme::color(Theme::hairline), 0.5));
        painter.drawPath(path);
    }
}
