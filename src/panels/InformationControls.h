#pragma once

#include "panels/EditBindings.h"

#include <QList>
#include <QWidget>

class FormSection;
class QLabel;
class QVBoxLayout;
class TextLayerSection;

// The Text tab: one section per text layer of the selected photo, in layer
// order, then a note on logo rights.
class InformationControls : public QWidget {
    Q_OBJECT
public:
    explicit InformationControls(EditBindings& bindings, QWidget* parent = nullptr);

private:
    // Scrolls the section of the layer chosen for editing (a double-click on
    // the canvas, "Personal watermark") into view.
    void revealSelectedLayer();
    // Adds or removes sections so there is one per layer of the current settings.
    void matchLayerCount();

    EditBindings& bindings_;
    QVBoxLayout* sections_;
    QList<TextLayerSection*> layers_;
    FormSection* closing_;
    QLabel* closingNote_;
};
