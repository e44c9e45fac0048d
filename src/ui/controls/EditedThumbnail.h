#pragma once

#include "document/PhotoItem.h"

#include <QFuture>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

class ThumbnailCache;

// One photo of the set drawn live with its own frame, at thumbnail cost:
// small decodes of the photo, its background, logo and signature come from
// the shared thumbnail cache, and a decode runs again only when the file
// behind an image changes. Settings edits that touch no file only redraw.
// While the photo decodes it shows a small activity indicator; a photo that
// cannot be read shows an error glyph with the photo's name as its tooltip.
// Taps and menus belong to the container.
class EditedThumbnail : public QWidget {
    Q_OBJECT
public:
    // Longest sides of the decodes, whatever the view's size.
    static constexpr int photoPixel = 240;
    static constexpr int signaturePixel = 240;
    static constexpr int backgroundPixel = 180;
    static constexpr int logoPixel = 180;

    enum class Phase { loading, failed, shown };

    // `cache` null uses ThumbnailCache::shared().
    explicit EditedThumbnail(const PhotoItem& item, QWidget* parent = nullptr, ThumbnailCache* cache = nullptr);

    // The parent hands the photo with its settings on every refresh.
    void setItem(const PhotoItem& item);
    const PhotoItem& item() const { return item_; }

    // When the background image must be decoded again: the photo's file, the
    // background kind and the background file.
    static QString backgroundKey(const PhotoItem& item);
    // The logo file of the first "watermark" layer, if it has one.
    static std::optional<QString> watermarkKey(const PhotoItem& item);
    // The largest box of `ratio` that fits `space`, centred in it.
    static QRectF surface(QSizeF space, double ratio);

    Phase phase() const;
    const QImage& photo() const { return photo_.image; }
    const QImage& background() const { return background_.image; }
    const QImage& watermark() const { return watermark_.image; }
    const QImage& handwriting() const { return handwriting_.image; }
    // Where the frame is drawn now (empty while no photo is shown).
    QRectF surfaceRect() const;

signals:
    // A slot's image was stored (or emptied) by a finished load.
    void imagesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot {
        std::optional<QString> key; // the key of the last load started
        QImage image;
        quint64 generation = 0;
    };

    void loadChanged(bool force);
    // Starts a load of `slot` for `key`: none empties it at once, a finished
    // future stores at once, else the result is stored when it arrives
    // unless a newer load of the slot started meanwhile.
    void load(Slot& slot, const QString& key, std::optional<QFuture<QImage>> decode);
    void store(Slot& slot, const QImage& image);
    void updateIndicator();
    void paintFrame(QPainter& painter);
    void paintIndicator(QPainter& painter);
    void paintError(QPainter& painter);

    PhotoItem item_;
    ThumbnailCache& cache_;
    Slot photo_;
    Slot background_;
    Slot watermark_;
    Slot handwriting_;
    bool photoFailed_ = false;
    bool loadsStarted_ = false;
    QImage rendered_; // the frame drawn at the surface's device size
    QTimer spin_;
    int spinStep_ = 0;
};
