#pragma once

#include "signature/InkCanvas.h"

#include <QImage>
#include <QWidget>

// The surface the user signs on: the framed photo (the reference) at the
// bottom, the ink canvas over it, and the finish preview on top, all showing
// the same rectangle at every zoom and scroll position. The first layout fits
// the whole reference; a resize keeps the zoom relative to the fitted scale
// and the spot that was in the middle.
class ReferenceCanvasView : public QWidget {
    Q_OBJECT
public:
    // `background` larger than the reference cap is scaled down to it.
    ReferenceCanvasView(const QImage& background, double focusY, QWidget* parent = nullptr);

    InkCanvas* canvas() const { return canvas_; }
    QSizeF referenceSize() const { return referenceSize_; }
    double focusY() const { return focusY_; }
    const QImage& reference() const { return reference_; }

    // The finish preview over the strokes; a null image hides it.
    void setEffectImage(const QImage& image);
    const QImage& effectImage() const { return effect_; }
    bool effectVisible() const;

    // Re-centres the content and repaints the reference and the preview where
    // the canvas now shows its content.
    void syncOverlays();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class EffectLayer;
    class FocusLayer;

    void layoutPass();

    QImage reference_;
    QSizeF referenceSize_;
    double focusY_;
    QSizeF fittedViewport_;
    InkCanvas* canvas_;
    EffectLayer* effectLayer_;
    FocusLayer* focusLayer_;
    QImage effect_;
};
