#pragma once

#include "document/AppLanguage.h"
#include "document/FrameSettings.h"
#include "document/PhotoItem.h"

#include <QByteArray>
#include <QCache>
#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QThreadPool>

#include <memory>

// Template tiles drawn by the frame compositor off the GUI thread, kept by
// what they show: the settings, the preview image, the tile's size and
// pixel ratio and the interface language (the sample words). An edit that
// changes none of these draws nothing; returning to an earlier look finds
// its tiles ready.
class TemplateTileCache {
public:
    // The photo a tile shows, shrunk once for all tiles of one preview.
    class Source;

    struct Request {
        PhotoItem item;
        FrameSettings settings;
        std::shared_ptr<Source> source;
        QSizeF size;           // logical size of the drawing
        qreal pixelRatio = 1;  // device pixels per logical pixel
        AppLanguage::Code language = AppLanguage::en;
    };

    static TemplateTileCache& shared();

    TemplateTileCache();
    ~TemplateTileCache();

    // The shared shrunk source for `preview` (the last one asked for is kept).
    std::shared_ptr<Source> source(const QImage& preview);

    static QByteArray key(const Request& request);
    // The finished tile, or a null image.
    QImage find(const QByteArray& key) const;
    // Draws the tile on a worker; the result is stored under its key (on the
    // GUI thread) before the future's continuations attached later run.
    QFuture<QImage> render(const Request& request);
    // The drawing itself, on the calling thread.
    static QImage renderNow(const Request& request);

    // Tiles drawn so far (tests check that unchanged tiles are not redrawn).
    int renderCount() const { return renders_; }
    void clear();
    void waitForIdle();

private:
    QCache<QByteArray, QImage> tiles_;
    std::weak_ptr<Source> lastSource_;
    qint64 lastSourceKey_ = 0;
    QThreadPool pool_;
    int renders_ = 0;
};
