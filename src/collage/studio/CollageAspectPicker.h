#pragma once

#include <QWidget>

class CollageStudioState;

// The Ratio tab: one chip per ratio choice.
class CollageAspectPicker : public QWidget {
    Q_OBJECT
public:
    explicit CollageAspectPicker(CollageStudioState& state, QWidget* parent = nullptr);
};
