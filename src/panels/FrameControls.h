#pragma once

#include "panels/EditBindings.h"
#include "ui/WorkspaceState.h"

#include <QWidget>

class ColourWell;
class FilmControls;
class FormSection;
class InstantControls;
class PaletteRow;
class PercentSlider;
class QComboBox;
class QLabel;

// The frame of the selected photo, under the inspector's style picker: the
// film or instant controls of the chosen style, the whitespace layout, the photo size and (except
// for film) the inner border with its colour and the photo's colours.
class FrameControls : public QWidget {
    Q_OBJECT
public:
    explicit FrameControls(EditBindings& bindings, QWidget* parent = nullptr);

    // The settings with a stock whitespace layout; free leaves them as they are.
    static FrameSettings withWhitespace(FrameSettings settings, WhitespaceLayout choice);

private:
    void retranslate();
    void refresh();
    void applyWhitespace(WhitespaceLayout choice);

    EditBindings& bindings_;
    FilmControls* film_;
    InstantControls* instant_;
    FormSection* layoutSection_;
    QComboBox* whitespace_;
    QLabel* whitespaceLabel_;
    PercentSlider* scale_;
    PercentSlider* border_;
    ColourWell* borderColor_;
    QLabel* borderColorLabel_;
    FormSection* paletteSection_;
    PaletteRow* palette_;
};
