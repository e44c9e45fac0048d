#pragma once

#include <QSlider>

// The slider of every screen: a thin track in the secondary ink, filled in
// the accent up to a round knob, drawn from the Theme so it reads in both
// appearances (the widget style's own groove all but vanishes on a dark
// surface). Behaviour is QSlider's.
class TaveloSlider : public QSlider {
    Q_OBJECT
public:
    explicit TaveloSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit TaveloSlider(QWidget* parent = nullptr);

    static constexpr int knobSide = 18;
    static constexpr int trackThickness = 4;
};
