#pragma once

#include "canvas/CanvasGestures.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasLayout.h"

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class EditorModel;
class ProgressSpinner;

// The editing canvas: the selected photo framed exactly as the compositor
// draws it for export, from the model's reduced previews, fitted into the
// widget. The photo takes a drag (move in the frame) and zoom gestures
// (Ctrl+wheel, the touchpad's pinch, a touch pinch); each shown text or logo
// layer takes a drag and a double-click, which is reported through
// `onEditText`. Every edit goes through the model with one undo checkpoint per
// gesture. Shows a progress indicator while there is no photo or preview yet,
// and a still warning mark instead when the photo's file cannot be read.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // A wheel burst ends after this long without wheel events.
    static constexpr int wheelBurstMs = 300;
    // Magnification of one wheel notch (120 units).
    static constexpr double wheelNotchZoom = 1.1;
    // Template changes cross-fade over this long.
    static constexpr double crossFadeSeconds = 0.2;

    CanvasView(EditorModel& model, std::function<void(const QString&)> onEditText, QWidget* parent = nullptr);
    ~CanvasView() override;

    // True when the framed photo shows (a current photo with its preview).
    bool showsCanvas() const;
    // True when the current photo's preview failed to load and nothing shows
    // but the warning mark.
    bool showsReadFailure() const;
    // The fitted canvas in widget coordinates; empty while none shows.
    QRectF canvasRect() const;
    // The handles in canvas coordinates, photo first; empty while none shows.
    QList<CanvasLayout::Handle> handles() const;
    // The handle's text for assistive technology.
    QString handleLabel(const CanvasLayout::Handle& handle) const;
    const CanvasGuides& guides() const { return guides_; }
    const CanvasGestures& gestures() const { return gestures_; }
    // True while the previous template's picture fades out.
    bool crossFading() const { return !fading_.isNull(); }

    // The accessibility text of the photo handle, in the interface language.
    static QString photoLabel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What one paint shows: the photo and where its canvas sits.
    struct Shown {
        PhotoItem item;
        QSizeF size;    // W x H
        QPointF origin; // top-left in widget coordinates
    };
    std::optional<Shown> shown() const;
    int handleAt(const Shown& shown, QPointF widgetPos) const;

    void refreshContent();
    void paintFrame(QPainter& painter, const Shown& shown);
    void paintReadFailure(QPainter& painter);
    const QImage& frameFor(const Shown& shown, qreal dpr);
    const QImage& shadowFor(QSizeF size, qreal dpr);
    const QImage& photoFor(const Shown& shown, qreal dpr);

    void apply(const CanvasGestures::Step& step);
    void endDrag();
    bool beginZoom(QPointF widgetPos);
    void zoomTo(double magnification);
    void endZoom();
    void updateCursor(QPointF widgetPos);

    EditorModel& model_;
    std::function<void(const QString&)> onEditText_;
    CanvasGestures gestures_;
    int feedbackPlayed_ = 0; // the snap counter as last played
    CanvasGuides guides_;
    ProgressSpinner* spinner_;

    // The press that may become a drag.
    struct Press {
        int layer = -1; // -1: the photo
        QPointF at;     // widget coordinates
        bool started = false;
    };
    std::optional<Press> press_;

    // The running zoom gesture's magnification, 1 at its start.
    std::optional<double> zoom_;
    QTimer wheelEnd_;

    // The framed photo as last drawn, redrawn only when what it shows changes.
    struct FrameKey {
        QUuid photo;
        double width = 0, height = 0;
        FrameSettings settings;
        QSizeF size;
        qreal dpr = 0;
        qint64 images[4] = {};
        bool operator==(const FrameKey&) const = default;
    };
    std::optional<FrameKey> frameKey_;
    QImage frame_;
    QRectF frameRect_; // where frame_ was last drawn, widget coordinates
    QImage fading_;    // the previous template's frame while it fades out
    QRectF fadingRect_;
    QVariantAnimation fade_;
    QImage shadow_;
    // The preview reduced once to the size the photo is drawn at, so drag
    // steps never shrink the full preview again.
    QImage reduced_;
    qint64 reducedFrom_ = 0;
    QSizeF shadowSize_;
    qreal shadowDpr_ = 0;
};
