#pragma once

#include "panels/EditBindings.h"

#include <QWidget>

class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SegmentedPicker;
class TaveloToggle;

// The film frame's edge: 35 mm or 120 film and its format, the stock, the
// edge texts, perforations, a light edge and the frame number.
class FilmControls : public QWidget {
    Q_OBJECT
public:
    explicit FilmControls(EditBindings& bindings, QWidget* parent = nullptr);

    // The highest frame number of a roll of `format`.
    static int lastFrame(FilmFormat format);
    // `settings` with the film in `format`: the number kept within the roll,
    // the canvas taking the film strip's ratio and the photo filling the gate.
    static FrameSettings withFormat(FrameSettings settings, FilmFormat format);

private:
    void retranslate();
    void refresh();
    void refreshStocks(const FilmOptions& film);
    void setFilmFormat(FilmFormat format);

    EditBindings& bindings_;
    FormSection* section_;
    SegmentedPicker* family_;
    QLabel* familyLabel_;
    QComboBox* format_;
    QLabel* formatLabel_;
    QLabel* croppingNote_;
    QComboBox* stock_;
    QLabel* stockLabel_;
    QLineEdit* stockName_;
    QLineEdit* topLabel_;
    QLineEdit* bottomLabel_;
    TaveloToggle* perforations_;
    QLabel* perforationsLabel_;
    TaveloToggle* light_;
    QLabel* lightLabel_;
    TaveloToggle* showsNumber_;
    QLabel* showsNumberLabel_;
    QSpinBox* number_;
    QLabel* numberLabel_;
    QLabel* labelsNote_;
    int catalogueRows_ = 0;
};
