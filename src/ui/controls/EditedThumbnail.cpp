/*
 * Renders one photo's framed thumbnail from four decoded images: photo, backdrop, watermark logo
 * and handwriting signature, each held in a Slot. loadChanged compares each slot's key with the
 * current item and starts a load only where the key changed, or for every slot when forced on
 * show. load bumps the slot's generation so only the newest future's result reaches store. store
 * drops the cached rendering, updates the spinner and repaints. paintEvent picks loading, failed
 * or shown from the photo slot, and paintFrame draws the composition into rendered_ only when that
 * cache is empty or its pixel size changed.
 */
#include "ui/controls/EditedThumbnail.h"

#include "core/FutureCallback.h"
#include "document/RawEnum.h"
#include "imaging/pipeline/ThumbnailCache.h"
#include "imaging/render/CompositionRenderer.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int indicatorSide = 14;
// Twelve spokes advanced every 80 ms make one full turn every 960 ms.
constexpr int indicatorSteps = 12;
constexpr int indicatorStepMs = 80;
constexpr int errorSide = 18;

} // namespace

EditedThumbnail::EditedThumbnail(const PhotoItem& item, QWidget* parent, ThumbnailCache* cache)
    : QWidget(parent)
    , item_(item)
    , cache_(cache ? *cache : ThumbnailCache::shared())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_.setInterval(indicatorStepMs);
    connect(&spin_, &QTimer::timeout, this, [this] {
        // Wraps from 11 back to 0; paintIndicator turns the whole indicator by 30 degrees per
        // step.
        spinStep_ = (spinStep_ + 1) % indicatorSteps;
        update();
    });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString EditedThumbnail::backgroundKey(const PhotoItem& item)
{
    const FrameSettings& s = item.settings;
    // Fields are joined with '|' so a change to any of them changes the key; the photo file is
    // included because a blurred backdrop is fetched from the item itself.
    return item.file + QLatin1Char('|') + rawValue(s.background) + QLatin1Char('|') + s.backgroundFile.value_or(QString());
}

std::optional<QString> EditedThumbnail::watermarkKey(const PhotoItem& item)
{
    // Only the first matching layer counts, and its imageFile is returned as it is, which may hold
    // no value.
    for (const TextLayer& layer : item.settings.layers)
        if (layer.id == QLatin1String("watermark"))
            return layer.imageFile;
    return std::nullopt;
}

QRectF EditedThumbnail::surface(QSizeF space, double ratio)
{
    // A ratio that is zero, negative or NaN, or an empty space, gives an empty rect, which
    // paintFrame treats as nothing to draw.
    if (!(ratio > 0) || space.isEmpty())
        return {};
    // Example: space 200x100 with ratio 1.5 gives w = min(150, 200) = 150 and h = min(133.3, 100)
    // = 100, so the box is (25, 0, 150, 100).
    const double w = std::min(ratio * space.height(), space.width());
    const double h = std::min(space.width() / ratio, space.height());
    return QRectF((space.width() - w) / 2, (space.height() - h) / 2, w, h);
}

EditedThumbnail::Phase EditedThumbnail::phase() const
{
    if (!photo_.image.isNull())
        return Phase::shown;
    return photoFailed_ ? Phase::failed : Phase::loading;
}

QRectF EditedThumbnail::surfaceRect() const
{
    if (photo_.image.isNull())
        return {};
    return surface(size(), item_.settings.ratio(item_.size()));
}

void EditedThumbnail::setItem(const PhotoItem& item)
{
    // When settings, size and file all match, the new item is taken without reloading or dropping
    // the rendered frame.
    const bool sameLook = item.settings == item_.settings && item.width == item_.width
                          && item.height == item_.height && item.file == item_.file;
    item_ = item;
    if (sameLook)
        return;
    rendered_ = QImage();
    // Before the first show no load has run; showEvent's forced load fetches everything then.
    if (loadsStarted_)
        loadChanged(false);
    update();
}

void EditedThumbnail::loadChanged(bool force)
{
    loadsStarted_ = true;
    const PhotoItem& item = item_;
    const FrameSettings& s = item.settings;

    // Slot keys start with no value, so each slot's first comparison differs even from an empty
    // key.
    if (force || photo_.key != item.file)
        load(photo_, item.file, cache_.image(item.file, photoPixel));

    const QString background = backgroundKey(item);
    if (force || background_.key != background) {
        // Any other backdrop kind, or an image backdrop without a file, leaves decode empty, which
        // clears the slot.
        std::optional<QFuture<QImage>> decode;
        if (s.background == Backdrop::blur)
            decode = cache_.blurred(item, backgroundPixel);
        else if (s.background == Backdrop::image && s.backgroundFile && !s.backgroundFile->isEmpty())
            decode = cache_.image(*s.backgroundFile, backgroundPixel);
        load(background_, background, decode);
    }

    const QString logo = watermarkKey(item).value_or(QString());
    if (force || watermark_.key != logo)
        load(watermark_, logo, logo.isEmpty() ? std::nullopt : std::optional(cache_.image(logo, logoPixel)));

    const QString signature = s.handwritingFile.value_or(QString());
    if (force || handwriting_.key != signature)
        load(handwriting_, signature,
             signature.isEmpty() ? std::nullopt : std::optional(cache_.image(signature, signaturePixel)));
    updateIndicator();
}

void EditedThumbnail::load(Slot& slot, const QString& key, std::optional<QFuture<QImage>> decode)
{
    slot.key = key;
    // Incremented first, so the callback of any load still pending sees a stale generation and
    // drops its result.
    const quint64 generation = ++slot.generation;
    if (!decode) {
        store(slot, QImage());
        return;
    }
    // A finished future is stored at once, so a cache hit never shows the spinner.
    if (decode->isFinished()) {
        store(slot, decode->result());
        return;
    }
    // The slot keeps its image until its own newest load is done.
    onFinished(this, *decode, [this, &slot, generation](const QFuture<QImage>& done) {
        if (generation == slot.generation)
            store(slot, done.result());
    });
}

void EditedThumbnail::store(Slot& slot, const QImage& image)
{
    if (&slot == &photo_) {
        // An empty photo result marks failure and puts the item's name in the tooltip; a repaint
        // is needed only when that state flips.
        if (photoFailed_ != image.isNull())
            update(); // the indicator or the error glyph goes
        photoFailed_ = image.isNull();
        setToolTip(photoFailed_ ? item_.name : QString());
    }
    // Empty replacing empty changes nothing drawn, so there is no redraw or signal, but the
    // spinner is still checked because the phase may have moved from loading to failed.
    if (slot.image.isNull() && image.isNull())
        return updateIndicator();
    slot.image = image;
    rendered_ = QImage();
    updateIndicator();
    update();
    emit imagesChanged();
}

void EditedThumbnail::updateIndicator()
{
    // Only the photo slot decides this; backdrop, logo or signature loads never show the spinner.
    const bool spinning = isVisible() && phase() == Phase::loading;
    if (spinning && !spin_.isActive())
        spin_.start();
    else if (!spinning)
        spin_.stop();
}

void EditedThumbnail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again after leaving the screen: the loads run again (the cache
    // answers those whose files it still holds).
    loadChanged(true);
}

void EditedThumbnail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    spin_.stop();
}

void EditedThumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Forces the next paint to draw the frame again at the new size.
    rendered_ = QImage();
}

void EditedThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (phase()) {
    case Phase::shown:
        paintFrame(painter);
        break;
    case Phase::failed:
        paintError(painter);
        break;
    case Phase::loading:
        paintIndicator(painter);
        break;
    }
}

void EditedThumbnail::paintFrame(QPainter& painter)
{
    const QRectF box = surfaceRect();
    if (box.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // Example: a 150x100 box at ratio 2 gives a 300x200 image; each side is at least 1 pixel.
    const QSize pixels(std::max(1, int(std::lround(box.width() * dpr))),
                       std::max(1, int(std::lround(box.height() * dpr))));
    // Scrolling and neighbours' repaints reuse the drawn frame; only a new
    // look, a new image or a new size draws it again.
    if (rendered_.size() != pixels) {
        // Filled transparent, so anything the composition leaves undrawn stays see-through when
        // the image is drawn into the box.
        rendered_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        rendered_.fill(Qt::transparent);
        QPainter frame(&rendered_);
        frame.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        CompositionRenderer::draw(frame, item_, item_.settings, QSizeF(pixels), photo_.image, background_.image,
                                  watermark_.image, handwriting_.image);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, rendered_);
}

void EditedThumbnail::paintIndicator(QPainter& painter)
{
    // The indicator shrinks to leave a 1-px margin on small widgets, and nothing is drawn if 2 px
    // or less would remain.
    const double side = std::min<double>({indicatorSide, width() - 2.0, height() - 2.0});
    if (side <= 2)
        return;
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    painter.translate(centre);
    painter.rotate(360.0 * spinStep_ / indicatorSteps);
    // Twelve spokes, fading behind the leading one.
    const double inner = side * 0.25;
    const double outer = side * 0.5;
    for (int i = 0; i < indicatorSteps; ++i) {
        QColor c = Theme::color(Theme::inkSecondary);
        // Alpha runs from 0.15 for the first spoke up to 1.0 for the twelfth, which is drawn after
        // eleven 30-degree turns.
        c.setAlphaF(0.15 + 0.85 * double(i) / (indicatorSteps - 1));
        // Pen width is side/9, about 1.56 at the full 14 px, and never less than 1.2.
        painter.setPen(QPen(c, std::max(1.2, side / 9), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.rotate(360.0 / indicatorSteps);
    }
}

void EditedThumbnail::paintError(QPainter& painter)
{
    const double side = std::min<double>({errorSide, width() - 2.0, height() - 2.0});
    // A square of `side`, centred on the widget, shrunk like the indicator on small widgets.
    const QRectF box(rect().center().x() + 0.5 - side / 2, rect().center().y() + 0.5 - side / 2, side, side);
    Symbols::paint(painter, QStringLiteral("exclamationmark.triangle"), box, Theme::color(Theme::inkSecondary));
}
