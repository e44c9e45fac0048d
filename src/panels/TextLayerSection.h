#pragma once

#include "panels/EditBindings.h"

#include <QWidget>

class ColourWell;
class FormSection;
class GrowingTextField;
class PaletteRow;
class PercentSlider;
class QComboBox;
class QLabel;
class QMenu;
class TaveloButton;
class TaveloToggle;

// The controls of one text layer of the Text tab, addressed by its position:
// visibility, then (while visible) the text with its font, orientation,
// photo colours, size, colour and centring. Position 0 adds the brand
// picker, 3 the logo import and removal, 6 the capture-date formats.
class TextLayerSection : public QWidget {
    Q_OBJECT
public:
    TextLayerSection(EditBindings& bindings, int layer, QWidget* parent = nullptr);

    // The title of the layer at `position` in the interface language (empty past 6).
    static QString layerTitle(int position);
    // The camera brands the brand picker offers.
    static const QStringList& brands();
    // Rewrites the capture-date layer's text in `pattern`: one undo step, or
    // the model's message when the text is no date.
    static void formatDate(EditBindings& bindings, const QString& pattern);

private:
    void retranslate();
    void refresh();
    void refreshBrands(const QString& text);

    EditBindings& bindings_;
    const int layer_;
    FormSection* section_;
    TaveloToggle* visible_;
    QLabel* visibleLabel_;
    TaveloButton* importLogo_ = nullptr;
    QLabel* logoNote_ = nullptr;
    QComboBox* brand_ = nullptr;
    QLabel* brandLabel_ = nullptr;
    TaveloButton* removeImage_ = nullptr;
    GrowingTextField* text_;
    TaveloButton* dateFormat_ = nullptr;
    QMenu* dateMenu_ = nullptr;
    QLabel* dateHint_ = nullptr;
    QComboBox* font_;
    QLabel* fontLabel_;
    QComboBox* orientation_;
    QLabel* orientationLabel_;
    PaletteRow* palette_;
    PercentSlider* size_;
    ColourWell* color_;
    QLabel* colorLabel_;
    TaveloButton* center_;
};
