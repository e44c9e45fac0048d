#pragma once

#include "collage/CollageCell.h"
#include "collage/CollageGeometry.h"
#include "collage/CollageOutput.h"
#include "ui/PaintedAccessibility.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;

class CollageStudioState;

// The live collage: the studio's state drawn by the same functions and in
// the same geometry as the saved image (scaled to fit), with the divider
// handles and the ratio chip. Click selects a cell, a left-drag pans its
// photo, Ctrl+wheel or a trackpad pinch zooms it, a press-and-hold starts
// dragging the cell onto another to swap their photos, and a handle drag
// moves a divider.
class CollageBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* slotMimeType = "application/x-tavelo-collage-slot";
    static constexpr int holdMs = 400;
    static constexpr double panThreshold = 4;
    static constexpr double handleTouch = 44;

    explicit CollageBoard(CollageStudioState& state, QWidget* parent = nullptr);

    // Where things are, in widget coordinates.
    QRectF boardRect() const;
    QRectF cellRect(int slot) const;
    QList<CollageDivider> dividers() const; // in the collage's own pixels
    QPointF handleCentre(const CollageDivider& divider) const;

    QSize sizeHint() const override { return QSize(640, 480); }

    // What assistive technology is told: each cell by its photo's name (and
    // whether it is selected), then each divider handle.
    static QString cellName(const CollageCell& cell);
    QList<PaintedAccessibility::Part> accessibleParts() const;

    // Cells glide to their new places when the preset, the photo count or
    // the ratio changes (not with reduce motion); divider drags move them at once.
    bool isAnimatingLayout() const;
    int layoutAnimationMs() const { return layoutAnimation_.duration(); }
    // The ratio chip's opacity now (1 while a divider is dragged, fading after).
    double chipOpacity() const { return chipOpacity_; }

    // The drag data of a swap from `slot`: this board's private type, tagged
    // with the board's own key, so only its own cells ever swap.
    QMimeData* swapPayload(int slot) const;
    // A drop of `data` at `point` (widget coordinates); false when refused.
    bool drop(const QMimeData* data, QPointF point);
    // Tests run a started swap drag themselves instead of the platform's loop.
    void setDragRunnerForTesting(std::function<void(QDrag&)> runner) { dragRunner_ = std::move(runner); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Fit {
        CollageOutput output;
        CollageLayout layout;
        QRectF box; // the board in widget coordinates
        double k = 1; // widget pixels per collage pixel
        double radius = 0; // collage pixels
    };
    Fit fit() const;
    QPointF toCollage(const Fit& fit, QPointF widgetPoint) const;
    std::optional<int> cellAt(QPointF widgetPoint) const;
    std::optional<CollageDivider> handleAt(QPointF widgetPoint) const;
    std::optional<int> payloadSlot(const QMimeData* data) const;
    QImage previewFor(const QUuid& id, double longSide);
    void paintCells(QPainter& painter, const Fit& fit);
    void paintHandles(QPainter& painter, const Fit& fit);
    void paintChip(QPainter& painter);
    void startSwapDrag();
    void resetPress();
    void stateChanged();
    QString layoutKey() const;
    QRectF shownCell(const Fit& fit, int slot, const QRectF& target) const;

    CollageStudioState& state_;
    // Each preview halved down to small sizes, so a cell draws from the
    // nearest size above its own without shrinking a large image per frame.
    QHash<QUuid, QList<QImage>> pyramids_;
    QHash<QUuid, qint64> pyramidSources_;

    std::optional<CollageDivider> divider_;
    std::optional<int> pressSlot_;
    QPointF pressPos_;
    bool panning_ = false;
    QTimer holdTimer_;
    double pinchMagnification_ = 1;
    std::optional<int> pinchSlot_;
    QByteArray key_;
    QVariantAnimation layoutAnimation_;
    double layoutProgress_ = 1;
    QString layoutKey_;
    QHash<int, QRectF> shownRects_; // widget coordinates, as last drawn
    QHash<int, QRectF> fromRects_;
    // The ratio chip as shown: it stays with its last text while it fades out.
    QString chipText_;
    bool chipSnapped_ = false;
    double chipOpacity_ = 0;
    QVariantAnimation chipAnimation_;
    std::function<void(QDrag&)> dragRunner_;
};
