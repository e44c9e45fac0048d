#include "panels/PanelForm.h"

#include "document/EditorModel.h"
#include "ui/FormSection.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace PanelForm {

QComboBox* picker(const QString& objectName, const QVariantList& values)
{
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumWidth(150);
    combo->setMaximumWidth(210);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const QVariant& value : values)
        combo->addItem(QString(), value);
    return combo;
}

void retitle(QComboBox* combo, const QStringList& titles)
{
    const QSignalBlocker blocker(combo);
    for (int i = 0; i < titles.size() && i < combo->count(); ++i)
        combo->setItemText(i, titles[i]);
}

void show(QComboBox* combo, const QVariant& value)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(value));
}

QLineEdit* field(const QString& objectName)
{
    auto* line = new QLineEdit;
    line->setObjectName(objectName);
    line->setFont(Typography::font(Typography::TextStyle::body));
    line->setClearButtonEnabled(false);
    return line;
}

void show(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

QLabel* note(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::TextStyle::caption));
    Theme::bindForeground(label, Theme::inkSecondary);
    return label;
}

QWidget* row(QWidget* content)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(content);
    return holder;
}

void setRowVisible(QWidget* control, bool visible)
{
    // A row is the card's direct child that holds the control.
    QWidget* rowWidget = control;
    while (rowWidget->parentWidget() && !qobject_cast<FormSection*>(rowWidget->parentWidget()->parentWidget()))
        rowWidget = rowWidget->parentWidget();
    rowWidget->setVisible(visible);
}

void watch(QObject* context, EditorModel& model, const std::function<void()>& refresh)
{
    refresh();
    QObject::connect(&model, &EditorModel::photosChanged, context, refresh);
    QObject::connect(&model, &EditorModel::selectedChanged, context, refresh);
}

} // namespace PanelForm
