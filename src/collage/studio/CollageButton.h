#pragma once

#include "ui/controls/TaveloButton.h"

#include <functional>

// A press-style button whose label the studio draws itself (chips, layout
// tiles, tab buttons, strip cells, chooser tiles) over the whole button.
class CollageButton : public TaveloButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter& painter, const QRectF& bounds)>;

    explicit CollageButton(QWidget* parent = nullptr);
    void setLabelPainter(Painter painter);
    void setPreferredSize(QSize size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A capsule chip: filled ink with surface text when `on`, else muted with ink text.
    static Painter chip(std::function<QString()> title, std::function<bool()> on);

    // A preview scaled to fill `bounds` and cropped; the muted fill while
    // there is none yet.
    static void paintThumbnail(QPainter& painter, const QImage& image, const QRectF& bounds);

    // The busy mark: three quarters of a ring of `radius` around `centre`.
    static void paintSpinner(QPainter& painter, QPointF centre, double radius, const QColor& colour);

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    Painter painter_;
    QSize preferred_{44, 44};
};
