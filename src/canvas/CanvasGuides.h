#pragma once

#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <QVariantAnimation>

class QPainter;

// The two centre guides of the editing canvas: a vertical and a horizontal
// line through the centre that appear while something is dragged and turn
// solid accent while the dragged item sits on them. Visibility follows the
// dragging flag: shown at its first drag step, hidden 0.16 s after the drag
// ends unless another drag starts first. Emits `changed` whenever the
// drawing changes.
class CanvasGuides : public QObject {
    Q_OBJECT
public:
    static constexpr int hideDelayMs = 160;

    explicit CanvasGuides(QObject* parent = nullptr);

    void setDragging(bool dragging);
    // x: the dragged item is on the vertical line; y: on the horizontal one.
    void setSnapped(bool x, bool y);

    bool guidesVisible() const { return visible_; }
    bool snapX() const { return snapX_; }
    bool snapY() const { return snapY_; }
    // The pair's current opacity, 0 to 1 (animated).
    double opacity() const;

    // Draws the guides over a canvas of `size` at the painter's origin.
    void paint(QPainter& painter, QSizeF size) const;

signals:
    void changed();

private:
    void show(bool visible);

    QVariantAnimation opacity_;
    QVariantAnimation mixX_; // 0 dashed, 1 solid accent
    QVariantAnimation mixY_;
    QTimer hide_;
    bool dragging_ = false;
    bool visible_ = false;
    bool snapX_ = false;
    bool snapY_ = false;
};
