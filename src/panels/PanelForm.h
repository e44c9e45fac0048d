#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class EditorModel;
class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

// Small pieces every inspector panel builds its rows from.
namespace PanelForm {

// A menu picker whose rows carry `values`.
QComboBox* picker(const QString& objectName, const QVariantList& values);
// Rewrites the rows' titles in place without reporting a choice.
void retitle(QComboBox* combo, const QStringList& titles);
// Shows the row whose value is `value` (none when no row has it), silently.
void show(QComboBox* combo, const QVariant& value);

// A one-line text field whose title is its placeholder.
QLineEdit* field(const QString& objectName);
// Shows `text` unless the field already holds it (keeps the caret while typing).
void show(QLineEdit* field, const QString& text);

// An explanatory note: caption font, secondary colour, wrapped.
QLabel* note(const QString& objectName);

// A row holding `content` alone, padded like the form's other rows.
QWidget* row(QWidget* content);
// Shows or hides the form row that holds `control`.
void setRowVisible(QWidget* control, bool visible);

// Runs `refresh` now and whenever the selection or any photo's settings change.
void watch(QObject* context, EditorModel& model, const std::function<void()>& refresh);

} // namespace PanelForm
