#pragma once

#include <QWidget>

class CollageStudioState;
class QLabel;

// The Cell frames tab: the selected cell's frame chips, copying that frame to
// its row, its column or all cells, and a hint line.
class CollageFramePicker : public QWidget {
    Q_OBJECT
public:
    explicit CollageFramePicker(CollageStudioState& state, QWidget* parent = nullptr);

private:
    void refresh();

    CollageStudioState& state_;
    QLabel* copyLabel_;
    QLabel* hint_;
    QList<QWidget*> copyButtons_;
};
