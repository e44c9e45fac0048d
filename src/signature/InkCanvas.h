#pragma once

#include "signature/InkDrawing.h"
#include "signature/LiveFountain.h"
#include "signature/ReferenceCanvasGeometry.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

// What the next stroke draws with: one of the pens, or the eraser, which
// clears the touched parts of the ink (an earlier signature included).
struct InkTool {
    bool eraser = false;
    InkPen pen = InkPen::fountain;
    QColor color = Qt::black;
    double width = 6;
    bool operator==(const InkTool&) const = default;
};

// The signing surface: records strokes in reference-image coordinates at any
// zoom, scrolls and zooms over the reference (a transparent layer: the
// reference is drawn by the view below), and keeps an undo history of whole
// strokes. The mouse or a tablet pen draws; the wheel scrolls, Ctrl+wheel or
// a pinch zooms about the cursor; in Move mode, with Space held, or with the
// middle button a drag pans instead.
class InkCanvas : public QWidget {
    Q_OBJECT
public:
    explicit InkCanvas(QSizeF referenceSize, QWidget* parent = nullptr);

    QSizeF referenceSize() const { return referenceSize_; }
    const InkDrawing& drawing() const { return drawing_; }
    // The stroke being drawn, until the pen lifts.
    const std::optional<InkStroke>& liveStroke() const { return liveStroke_; }
    // Replaces the drawing without an undo step (an earlier signature to
    // continue from).
    void setDrawing(const InkDrawing& drawing);

    void setTool(const InkTool& tool);
    const InkTool& tool() const { return tool_; }
    // Draw mode draws with the left button; with drawing off it pans.
    void setDrawingEnabled(bool enabled);
    bool drawingEnabled() const { return drawingEnabled_; }

    // Space held: a left drag pans instead of drawing. The canvas tracks it
    // while it has the focus; the studio tells it while another control has.
    void setPanKeyHeld(bool held);
    bool panKeyHeld() const { return spaceHeld_; }

    // Undo history: one step per stroke and per Clear.
    bool canUndo() const { return !undoStack_.isEmpty(); }
    bool canRedo() const { return !redoStack_.isEmpty(); }
    void undo();
    void redo();
    // Empties the drawing as one undoable step (nothing when already empty).
    void clear();

    // The scroll view's state; the view above sets it on every layout.
    const CanvasScroll& scroll() const { return scroll_; }
    void setScroll(const CanvasScroll& scroll);
    void zoomAbout(double zoom, QPointF anchor);

    // How far the eraser reaches on screen, whatever the zoom.
    static constexpr double eraserScreenWidth = 18;

signals:
    // After every change of the drawing: a stroke, an undo or redo, a Clear.
    void drawingChanged();
    // After every scroll or zoom step.
    void scrolled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void beginStroke(QPointF viewPoint, std::optional<double> pressure);
    void extendStroke(QPointF viewPoint, std::optional<double> pressure);
    void endStroke();
    void beginPan(QPointF viewPoint);
    void replaceDrawing(const InkDrawing& drawing);
    void renderInkLayer();
    double forceFor(QPointF viewPoint, std::optional<double> pressure);

    QSizeF referenceSize_;
    InkDrawing drawing_;
    QList<InkDrawing> undoStack_;
    QList<InkDrawing> redoStack_;
    InkTool tool_;
    bool drawingEnabled_ = true;
    CanvasScroll scroll_;

    // The committed ink at reference resolution, updated stroke by stroke.
    QImage inkLayer_;
    std::optional<InkStroke> liveStroke_;
    // The live fountain stroke's settled outline, so a repaint rebuilds only
    // its newest piece.
    LiveFountain liveFountain_;
    QElapsedTimer strokeClock_;
    QPointF lastViewPoint_;
    double lastForce_ = 1;
    qint64 lastPointTime_ = 0;

    std::optional<QPointF> panFrom_;
    bool spaceHeld_ = false;
};
