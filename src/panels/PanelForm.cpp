/*
 * Supplies the shared building blocks of the inspector panels: pickers whose rows carry values and
 * get their titles later, one-line fields, notes, padded rows, percent sliders wired to
 * FrameSettings, and the refresh hook. The show and retitle helpers block signals, so updates made
 * in code never look like user choices. watch runs a panel's refresh at once and again on photo or
 * selection changes, and its connections end when the context is destroyed. Wheel events over
 * unfocused pickers and sliders go on to the scroll area instead of changing a value.
 */
#include "panels/PanelForm.h"

#include "document/EditorModel.h"
#include "panels/EditBindings.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/OneLineValidator.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace {

// Passes wheel events of unfocused controls on to their parents (the scroll area).
class WheelGuard : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = qobject_cast<QWidget*>(watched);
        // Only wheel events over a control without focus are diverted; a focused control still
        // takes the wheel.
        if (event->type() != QEvent::Wheel || !control || control->hasFocus())
            return false;
        event->ignore(); // ignored and handled: the application offers it to the parent
        return true;
    }
};

} // namespace

namespace PanelForm {

void guardWheel(QWidget* control)
{
    // One filter object serves every guarded control and lives until the program ends.
    static WheelGuard guard;
    control->setFocusPolicy(Qt::StrongFocus); // a wheel turn must not take the focus either
    control->installEventFilter(&guard);
}

QComboBox* picker(const QString& objectName, const QVariantList& values)
{
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumWidth(150);
    combo->setMaximumWidth(210);
    // As wide as its longest row (up to the maximum), measured again when the
    // rows are retitled in another language.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    guardWheel(combo);
    // Rows start untitled and hold only their data, so retitle must later be given titles in the
    // same order as these values.
    for (const QVariant& value : values)
        combo->addItem(QString(), value);
    return combo;
}

void retitle(QComboBox* combo, const QStringList& titles)
{
    const QSignalBlocker blocker(combo);
    // Titles are matched to rows by position; extra titles or extra rows are left untouched.
    for (int i = 0; i < titles.size() && i < combo->count(); ++i)
        combo->setItemText(i, titles[i]);
}

void show(QComboBox* combo, const QVariant& value)
{
    const QSignalBlocker blocker(combo);
    // findData gives -1 for a value no row holds, and setting index -1 clears the current row.
    combo->setCurrentIndex(combo->findData(value));
}

QLineEdit* field(const QString& objectName)
{
    auto* line = new QLineEdit;
    line->setObjectName(objectName);
    line->setFont(Typography::font(Typography::TextStyle::body));
    line->setClearButtonEnabled(false);
    // One line: a pasted line break becomes a space, control characters go.
    line->setValidator(new OneLineValidator(line));
    return line;
}

void show(QLineEdit* field, const QString& text)
{
    // Skipping an unchanged text keeps the caret and the selection; otherwise setText would move
    // the caret to the end while the user types.
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

TaveloButton* rowButton(const QString& objectName, const QString& symbol)
{
    auto* button = new TaveloButton;
    button->setObjectName(objectName);
    // An empty symbol leaves a text-only button.
    if (!symbol.isEmpty())
        button->setSymbol(symbol);
    button->setLabelColor(Theme::accent);
    button->setLabelAlignment(Qt::AlignLeft);
    button->setHorizontalPadding(14);
    return button;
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
    // These margins are the padding the form's other rows use.
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(content);
    return holder;
}

void setRowVisible(QWidget* control, bool visible)
{
    // A row is the card's direct child that holds the control.
    QWidget* rowWidget = control;
    // The control must sit inside a FormSection's card: the climb stops at the widget whose
    // grandparent is the FormSection.
    while (rowWidget->parentWidget() && !qobject_cast<FormSection*>(rowWidget->parentWidget()->parentWidget()))
        rowWidget = rowWidget->parentWidget();
    rowWidget->setVisible(visible);
}

PercentSlider* slider(EditBindings& bindings, const QString& objectName, double minimum, double maximum,
                      std::function<void(FrameSettings&, double)> write)
{
    auto* control = new PercentSlider;
    control->setObjectName(objectName);
    control->setRange(minimum, maximum);
    guardWheel(control->slider());
    // A checkpoint is taken once, when editing starts, and every value during the edit is only
    // applied. bindings is captured by reference, so it must outlive the control.
    QObject::connect(control, &PercentSlider::editingStarted, control, [&bindings] { bindings.model().checkpoint(); });
    // write is moved into the handler, and each edited value runs it on the settings through
    // apply.
    QObject::connect(control, &PercentSlider::valueEdited, control, [&bindings, write = std::move(write)](double v) {
        bindings.apply([&](FrameSettings& s) { write(s, v); });
    });
    return control;
}

void watch(QObject* context, EditorModel& model, const std::function<void()>& refresh)
{
    // It runs once right away so the panel starts filled, then again on each model signal; because
    // context is the receiver, the connections end when it is destroyed.
    refresh();
    QObject::connect(&model, &EditorModel::photosChanged, context, refresh);
    QObject::connect(&model, &EditorModel::selectedChanged, context, refresh);
}

} // namespace PanelForm
