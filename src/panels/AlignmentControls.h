#pragma once

#include "panels/EditBindings.h"

#include <QList>
#include <QWidget>

class FormSection;
class PercentSlider;
class QComboBox;
class QLabel;
class TaveloButton;
class TaveloToggle;

// Where the photo sits in its frame: a 3 × 3 quick-alignment grid, centring
// buttons, locks that keep the photo centred on an axis, position sliders and
// a reset; in a narrow window with two or more photos, a chooser of the
// photo being placed and "Apply to all".
class AlignmentControls : public QWidget {
    Q_OBJECT
public:
    explicit AlignmentControls(EditBindings& bindings, QWidget* parent = nullptr);

    // The name of quick-alignment cell 0 to 8 in the interface language.
    static QString positionName(int cell);

private:
    QWidget* buildGrid();
    void retranslate();
    void refresh();
    void refreshGrid();
    void refreshPhotos();
    void placeAtCell(int cell);

    EditBindings& bindings_;
    FormSection* placement_;
    FormSection* set_;
    QLabel* gridTitle_;
    QList<TaveloButton*> cells_;
    TaveloButton* centerX_;
    TaveloButton* centerY_;
    TaveloToggle* lockX_;
    QLabel* lockXLabel_;
    TaveloToggle* lockY_;
    QLabel* lockYLabel_;
    PercentSlider* x_;
    PercentSlider* y_;
    TaveloButton* reset_;
    QComboBox* photo_;
    QLabel* photoLabel_;
    TaveloButton* applyToAll_;
};
