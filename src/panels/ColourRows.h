#pragma once

#include "panels/EditBindings.h"

class ColourWell;
class FormSection;
class QLabel;

// A colour row of a panel: a well bound to one colour field of the settings.
// Live colours of the open dialog show without an undo step; the chosen
// colour is one coalesced step; the well follows the model on `refresh`.
namespace ColourRows {

ColourWell* add(FormSection* section, EditBindings& bindings, Field<FrameSettings, Ink> field,
                const QString& objectName, QLabel** label);
void refresh(ColourWell* well, const EditBindings& bindings, Field<FrameSettings, Ink> field);

} // namespace ColourRows
