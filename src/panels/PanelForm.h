#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct FrameSettings;

class EditBindings;
class EditorModel;
class PercentSlider;
class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;
class TaveloButton;

// Small pieces every inspector panel builds its rows from.
namespace PanelForm {

// Lets the mouse wheel change `control` only while it has the keyboard focus;
// otherwise the wheel scrolls the inspector under the pointer, so scrolling
// past a control never edits the photo.
void guardWheel(QWidget* control);

// A menu picker whose rows carry `values` (wheel-guarded).
QComboBox* picker(const QString& objectName, const QVariantList& values);
// Rewrites the rows' titles in place without reporting a choice.
void retitle(QComboBox* combo, const QStringList& titles);
// Shows the row whose value is `value` (none when no row has it), silently.
void show(QComboBox* combo, const QVariant& value);

// A one-line text field whose title is its placeholder.
QLineEdit* field(const QString& objectName);
// Shows `text` unless the field already holds it (keeps the caret while typing).
void show(QLineEdit* field, const QString& text);

// A button that fills a form row: accent label, leading, level with the
// rows' labels; `symbol` may be empty.
TaveloButton* rowButton(const QString& objectName, const QString& symbol = {});

// An explanatory note: caption font, secondary colour, wrapped.
QLabel* note(const QString& objectName);

// A row holding `content` alone, padded like the form's other rows.
QWidget* row(QWidget* content);
// Shows or hides the form row that holds `control`.
void setRowVisible(QWidget* control, bool visible);

// A slider (wheel-guarded) that writes its value with `write`: a drag, or a burst of key,
// wheel or groove steps, records one undo step holding the value from before it.
PercentSlider* slider(EditBindings& bindings, const QString& objectName, double minimum, double maximum,
                      std::function<void(FrameSettings&, double)> write);

// Runs `refresh` now and whenever the selection or any photo's settings change.
void watch(QObject* context, EditorModel& model, const std::function<void()>& refresh);

} // namespace PanelForm
