#pragma once

#include "ui/controls/TaveloSurface.h"

class ColourWell;
class HandwritingController;
class QComboBox;
class QLabel;
class QSlider;
class QStackedWidget;
class SegmentedPicker;

// The studio's controls on the panel surface: Draw or Move, the pen, then
// colour, width and finish (or the eraser's hint), and a hint on navigating.
// Every control writes the controller's field; the studio applies the tool.
// `compact` (the 300-px side column) shows the pen picker as a menu.
class HandwritingControls : public TaveloSurface {
    Q_OBJECT
public:
    HandwritingControls(HandwritingController& controller, bool compact, QWidget* parent = nullptr);

    // The range of the width slider, in drawing units.
    static constexpr double minimumWidth = 1;
    static constexpr double maximumWidth = 24;
    // The longest the width slider grows, in pixels.
    static constexpr int maximumSliderLength = 320;

    static const QStringList& penValues();

private:
    void retranslate();
    void refresh();

    HandwritingController& controller_;
    bool compact_;
    SegmentedPicker* mode_;
    SegmentedPicker* penSegments_ = nullptr;
    QComboBox* penMenu_ = nullptr;
    QStackedWidget* toolRow_;
    ColourWell* colour_;
    QSlider* width_;
    QComboBox* effect_;
    QLabel* eraserHint_;
    QLabel* gestureHint_;
};
