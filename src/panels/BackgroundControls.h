#pragma once

#include "panels/EditBindings.h"

#include <QWidget>

class ColourWell;
class FormSection;
class PaletteRow;
class QComboBox;
class QLabel;
class TaveloButton;

// What fills the canvas around the photo: a solid colour, a two-colour
// gradient, a blurred copy of the photo or an image of the user's choice,
// with the background colours and the photo's own colours.
class BackgroundControls : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundControls(EditBindings& bindings, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();

    EditBindings& bindings_;
    FormSection* section_;
    QComboBox* kind_;
    QLabel* kindLabel_;
    ColourWell* color_;
    QLabel* colorLabel_;
    ColourWell* gradientEnd_;
    QLabel* gradientEndLabel_;
    TaveloButton* chooseImage_;
    PaletteRow* palette_;
};
