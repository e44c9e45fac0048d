#pragma once

#include <QWidget>

class QPainter;

// The panel surface: Theme.surface filling its frame, as a plain rectangle
// or clipped to a capsule (notices). Panels, notices and sheets lay their
// content out on it.
class TaveloSurface : public QWidget {
    Q_OBJECT
public:
    enum class Shape { rectangle, capsule };

    explicit TaveloSurface(QWidget* parent = nullptr, Shape shape = Shape::rectangle);
    void setShape(Shape shape);
    Shape shape() const { return shape_; }

    // Draws the surface into `bounds` (for views that paint their own content on it).
    static void paint(QPainter& painter, const QRectF& bounds, Shape shape);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
};
