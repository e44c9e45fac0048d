#pragma once

#include <QWidget>

class CollageStudioState;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TaveloToggle;

// The Edge print tab of a film strip: the film stock (grouped by brand), the
// top edge's own text and the frame numbers.
class CollageFilmEdgeControls : public QWidget {
    Q_OBJECT
public:
    explicit CollageFilmEdgeControls(CollageStudioState& state, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();

    CollageStudioState& state_;
    QLabel* stockLabel_;
    QComboBox* stock_;
    QLineEdit* topText_;
    TaveloToggle* numbers_;
    QLabel* numbersLabel_;
    QSpinBox* start_;
};
