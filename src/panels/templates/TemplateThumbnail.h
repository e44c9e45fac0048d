#pragma once

#include "document/FrameSettings.h"
#include "panels/templates/TemplateTileCache.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <optional>

class EditorModel;

// The live picture on a template card: the current photo drawn with the
// card's settings, fitted into the tile's area at the settings' ratio. Blank
// while there is no current photo or its preview is still loading. Drawing
// happens on the tile cache's workers; while a new picture is drawn the last
// one stays, and only the newest wish is drawn next.
class TemplateThumbnail : public QObject {
    Q_OBJECT
public:
    TemplateThumbnail(EditorModel& model, QObject* parent = nullptr);

    void setSettings(const FrameSettings& settings);
    const FrameSettings& settings() const { return settings_; }
    // The tile's drawing area (inside its padding) and the screen's ratio.
    void setArea(QSizeF area, qreal pixelRatio);
    // Only a shown tile draws; a hidden one catches up when shown again.
    void setActive(bool active);

    // What to paint now, and where inside the area.
    const QImage& image() const { return image_; }
    QRectF drawingRect() const { return drawingRect_; }
    // Whether the picture shown is the one the inputs ask for.
    bool isCurrent() const { return !inFlight_ && !pending_; }

    // Re-reads the model (current photo, preview, language).
    void refresh();

signals:
    void changed();

private:
    std::optional<TemplateTileCache::Request> wanted();
    void show(const QImage& image, const QByteArray& key, const QRectF& rect);
    void submit(const TemplateTileCache::Request& request, const QByteArray& key);

    EditorModel& model_;
    FrameSettings settings_;
    QSizeF area_;
    qreal pixelRatio_ = 1;
    bool active_ = false;
    QImage image_;
    QRectF drawingRect_;
    QByteArray shownKey_;
    QByteArray wantedKey_;
    QRectF wantedRect_;
    // The inputs last looked at: the same inputs need no new key.
    std::optional<TemplateTileCache::Request> seen_;
    bool inFlight_ = false;
    bool pending_ = false;
};
