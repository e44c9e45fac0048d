/*
 * Declares the Spacing tab widget, which keeps a reference to one CollageStudioState for its whole
 * life and builds each spacing value's titled slider through addSlider, with a setter that
 * receives that value as a double.
 */
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class CollageStudioState;
class QLabel;
class QSlider;
class QVBoxLayout;

// The Spacing tab: gap, margin and corner sliders and the background colour.
class CollageSpacingControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = 1000;
    static constexpr double maxGap = 0.06;
    static constexpr double maxMargin = 0.08;
    static constexpr double maxRadius = 0.12;

    explicit CollageSpacingControls(CollageStudioState& state, QWidget* parent = nullptr);

    static QList<QColor> swatches();

private:
    // `title` is an out-parameter, so the call fills in the caller's label member, such as
    // gapTitle_. `maximum` is the top of the value's range, and `set` is where each new value
    // goes.
    QSlider* addSlider(QVBoxLayout* column, const char* name, QLabel*& title, double maximum,
                       std::function<void(double)> set);
    void retranslate();
    void refresh();

    // A reference, so the state must outlive this widget.
    CollageStudioState& state_;
    QLabel* gapTitle_ = nullptr;
    QLabel* marginTitle_ = nullptr;
    QLabel* radiusTitle_ = nullptr;
    QLabel* backgroundTitle_ = nullptr;
    QSlider* gap_ = nullptr;
    QSlider* margin_ = nullptr;
    QSlider* radius_ = nullptr;
};
