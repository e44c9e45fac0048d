/*
 * Turns the model's current photo and preview, the card's settings, its area and pixel ratio into
 * a tile request, and shows what the shared tile cache holds or draws for it. Each setter calls
 * refresh only when its input changed. refresh skips inputs equal to seen_, then tries the shown
 * key, the cache, and finally submit; only one render per thumbnail runs at a time, and wishes
 * made meanwhile set pending_. A result that comes back stale triggers a fresh refresh; show emits
 * changed only when key or image differ.
 */
#include "panels/templates/TemplateThumbnail.h"

#include "document/EditorModel.h"

#include <algorithm>
#include <cmath>

TemplateThumbnail::TemplateThumbnail(EditorModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
}

void TemplateThumbnail::setSettings(const FrameSettings& settings)
{
    if (settings_ == settings)
        return;
    settings_ = settings;
    refresh();
}

void TemplateThumbnail::setArea(QSizeF area, qreal pixelRatio)
{
    if (area_ == area && pixelRatio_ == pixelRatio)
        return;
    area_ = area;
    pixelRatio_ = pixelRatio;
    refresh();
}

void TemplateThumbnail::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    refresh();
}

std::optional<TemplateTileCache::Request> TemplateThumbnail::wanted()
{
    const std::optional<PhotoItem> current = model_.current();
    // No photo, no loaded preview or an empty area yields no request, and refresh blanks the tile.
    if (!current || model_.preview().isNull() || area_.isEmpty())
        return std::nullopt;
    const double ratio = settings_.ratio(QSizeF(current->width, current->height));
    // Rejects zero, negative, NaN (which fails the comparison) and infinite ratios.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return std::nullopt;
    // Fits the ratio in the area: ratio 1.5 in 80 by 100 gives min(150, 80) = 80 wide and
    // min(53.3, 100) = 53.3 high.
    const QSizeF size(std::min(ratio * area_.height(), area_.width()), std::min(area_.width() / ratio, area_.height()));
    return TemplateTileCache::Request{*current,     settings_,   TemplateTileCache::shared().source(model_.preview()),
                                      size,         pixelRatio_, AppLanguage::current()};
}

namespace {

bool sameInputs(const TemplateTileCache::Request& a, const TemplateTileCache::Request& b)
{
    // Of the photo item only its size is compared.
    return a.source == b.source && a.size == b.size && a.pixelRatio == b.pixelRatio && a.language == b.language
           && a.item.size() == b.item.size() && a.settings == b.settings;
}

} // namespace

void TemplateThumbnail::refresh()
{
    const std::optional<TemplateTileCache::Request> request = wanted();
    if (!request) {
        // Clearing seen_ makes the next valid inputs count as new.
        seen_.reset();
        pending_ = false;
        show(QImage(), QByteArray(), QRectF());
        return;
    }
    // A hidden thumbnail keeps its last picture; setActive(true) calls refresh again.
    if (!active_)
        return;
    if (seen_ && sameInputs(*seen_, *request))
        return;
    seen_ = request;
    const QByteArray key = TemplateTileCache::key(*request);
    wantedKey_ = key;
    const QSizeF size = request->size;
    // Centred in the area: for 80 by 53.3 in 80 by 100 the rect starts at (0, 23.3).
    wantedRect_ = QRectF(QPointF((area_.width() - size.width()) / 2, (area_.height() - size.height()) / 2), size);
    if (key == shownKey_) {
        pending_ = false;
        return;
    }
    if (const QImage cached = TemplateTileCache::shared().find(key); !cached.isNull()) {
        pending_ = false;
        show(cached, key, wantedRect_);
        return;
    }
    if (inFlight_) {
        pending_ = true; // drawn once the running one is back, from the inputs of then
        return;
    }
    submit(*request, key);
}

void TemplateThumbnail::submit(const TemplateTileCache::Request& request, const QByteArray& key)
{
    inFlight_ = true;
    pending_ = false;
    TemplateTileCache::shared().render(request).then(this, [this, key](const QImage& tile) {
        inFlight_ = false;
        // wantedKey_ differs once a later refresh chose other inputs; pending_ is set when one was
        // held back.
        if (pending_ || key != wantedKey_) {
            // The inputs moved on while this one was drawn: draw the newest.
            pending_ = false;
            // Without this reset refresh would stop at the equal-inputs check and never ask for
            // the newest key.
            seen_.reset();
            refresh();
            return;
        }
        // A tile that could not be drawn stays blank and is not asked for again.
        show(tile, key, wantedRect_);
    });
}

void TemplateThumbnail::show(const QImage& image, const QByteArray& key, const QRectF& rect)
{
    // Same key and same image data: nothing to repaint.
    if (shownKey_ == key && image_.cacheKey() == image.cacheKey())
        return;
    shownKey_ = key;
    image_ = image;
    drawingRect_ = rect;
    emit changed();
}
