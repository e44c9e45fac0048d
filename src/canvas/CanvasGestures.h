#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "document/TextLayer.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

class EditorModel;

// The canvas's gestures as plain state and step functions, free of widgets
// and events: a photo drag and a pinch on the photo, a drag on a text or logo
// layer, and the centre snapping they share. Each change returns the step to
// apply to the model; the first change of a gesture asks for its one undo
// checkpoint. Canvas sizes are the fitted canvas in widget pixels.
class CanvasGestures {
public:
    // A drag begins once the pointer has moved this far from the press.
    static constexpr double dragStartDistance = 2;
    // A pinch begins once the magnification has changed this much.
    static constexpr double pinchStartDelta = 0.01;
    // An offset nearer the centre than this (a fraction of the canvas) snaps onto it.
    static constexpr double snapTolerance = 0.012;
    static constexpr double minScale = 0.1;
    static constexpr double maxScale = 1.0;
    // Where a layer drag may put a layer's centre (fractions of the canvas).
    static constexpr double minLayer = 0.02;
    static constexpr double maxLayer = 0.98;

    struct Step {
        bool checkpoint = false;               // record an undo checkpoint first
        std::optional<FrameSettings> settings; // then store these; none: nothing to store
    };

    // True once a drag's translation reaches the start distance.
    static bool dragBegins(QPointF translation);

    // Photo drag. The drag is measured from the offsets of the rectangle
    // drawn when it began, and stores the offsets of the rectangle drawn now,
    // except on an axis the photo cannot move along by choice (a locked axis,
    // the cinema band's vertical slice), whose stored value stays as it was.
    Step photoDrag(const PhotoItem& current, QSizeF canvas, QPointF translation);
    void endPhotoDrag();

    // Pinch with `magnification` 1 at the start of the gesture.
    Step pinch(const FrameSettings& current, double magnification);
    void endPinch();

    // Drag of the layer at `index` of the current settings' layers, shown as
    // `shown` when the drag began.
    Step layerDrag(const FrameSettings& current, int index, const TextLayer& shown, QSizeF canvas,
                   QPointF translation);
    void endLayerDrag();

    // Remembers whether the dragged item sits on the vertical (x) and
    // horizontal (y) centre lines; counts a snap feedback when either newly does.
    void feedbackAtCenter(bool x, bool y);

    // The offsets of the centre of the photo as drawn from the canvas centre,
    // as fractions of the canvas.
    static QPointF effectiveOffset(const PhotoItem& item, const FrameSettings& settings, QSizeF canvas);
    // An offset from the centre, snapped onto it within the tolerance.
    static double snapped(double offset);
    // A layer centre `start` moved by `delta` (fractions), snapped and kept in range.
    static double layerPosition(double start, double delta);

    bool dragging() const { return dragging_; }
    bool snapX() const { return snapX_; }
    bool snapY() const { return snapY_; }
    int snapFeedback() const { return snapFeedback_; }
    bool pinching() const { return pinchStart_.has_value(); }
    // The scale the running pinch multiplies; none while no pinch runs.
    std::optional<double> pinchStart() const { return pinchStart_; }

private:
    std::optional<FrameSettings> dragStart_;
    std::optional<double> pinchStart_;
    std::optional<TextLayer> textStart_;
    bool dragging_ = false;
    bool snapX_ = false;
    bool snapY_ = false;
    int snapFeedback_ = 0;
};

// Hands a step to the model: its checkpoint first, then its settings.
void applyStep(EditorModel& model, const CanvasGestures::Step& step);
