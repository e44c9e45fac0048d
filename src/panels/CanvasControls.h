#pragma once

#include "panels/EditBindings.h"

#include <QWidget>

class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;

// The canvas ratio of the selected photo: a preset of the sharing services,
// the photo's own ratio, or a custom width : height typed as two numbers.
class CanvasControls : public QWidget {
    Q_OBJECT
public:
    explicit CanvasControls(EditBindings& bindings, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();
    // Stores a committed term; anything but a finite positive number is
    // refused and the field shows the stored value again.
    void commit(QLineEdit* field, Field<FrameSettings, double> term);

    EditBindings& bindings_;
    FormSection* section_;
    QComboBox* preset_;
    QLabel* presetLabel_;
    QLabel* customLabel_;
    QLineEdit* width_;
    QLineEdit* height_;
    QWidget* customRow_;
};
