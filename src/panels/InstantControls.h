#pragma once

#include "panels/EditBindings.h"

#include <QWidget>

class ColourWell;
class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;
class TaveloButton;
class TaveloToggle;

// The instant frame's paper (the frame's background, solid or gradient) and
// its bottom text (the title layer) with the text's font.
class InstantControls : public QWidget {
    Q_OBJECT
public:
    explicit InstantControls(EditBindings& bindings, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();

    EditBindings& bindings_;
    FormSection* paper_;
    FormSection* bottom_;
    QComboBox* kind_;
    QLabel* kindLabel_;
    ColourWell* paperColor_;
    QLabel* paperColorLabel_;
    ColourWell* gradientEnd_;
    QLabel* gradientEndLabel_;
    TaveloToggle* showText_;
    QLabel* showTextLabel_;
    QLineEdit* text_;
    QComboBox* font_;
    QLabel* fontLabel_;
    TaveloButton* watermark_;
};
