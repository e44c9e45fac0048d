/*
 * Builds the canvas panel: a preset picker and, for the custom preset, a row with a width field
 * and a height field separated by a colon. A preset pick and each committed term are written
 * through EditBindings::set, so quick repeated edits of one field coalesce into one undo step.
 * refresh re-reads the settings on each model change, shows the custom row only for the custom
 * preset and writes both terms in the current locale. retranslate sets the footer, the labels and
 * the preset titles.
 */
#include "panels/CanvasControls.h"

#include "document/AppLanguage.h"
#include "panels/PanelForm.h"
#include "ui/controls/FormSection.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

QVariantList presetValues()
{
    QVariantList values;
    for (CanvasPreset preset : allCases<CanvasPreset>())
        values << rawValue(preset);
    return values;
}

// A short, centred field for one ratio term; the placeholder shows an example term while the field
// is empty.
QLineEdit* termField(const QString& objectName, const QString& placeholder)
{
    QLineEdit* field = PanelForm::field(objectName);
    field->setPlaceholderText(placeholder);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(64);
    return field;
}

// Shortest locale form of a double, so 3.0 shows as 3 and 1.5 shows as 1,5 under a French locale.
// commit reads text back in this same locale.
QString formatted(double value)
{
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

CanvasControls::CanvasControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , section_(new FormSection(this))
    , preset_(PanelForm::picker(QStringLiteral("canvas-preset"), presetValues()))
    , customLabel_(new QLabel)
    , width_(termField(QStringLiteral("canvas-custom-width"), QStringLiteral("3")))
    , height_(termField(QStringLiteral("canvas-custom-height"), QStringLiteral("4")))
    , customRow_(new QWidget)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);
    presetLabel_ = section_->addLabeledRow(preset_);

    auto* custom = new QHBoxLayout(customRow_);
    custom->setContentsMargins(14, 4, 10, 4);
    custom->setSpacing(16);
    customLabel_->setFont(Typography::font(Typography::TextStyle::body));
    customLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    custom->addWidget(customLabel_);
    custom->addStretch(1);
    auto* terms = new QHBoxLayout;
    terms->setSpacing(8);
    auto* separator = new QLabel(QStringLiteral(":"));
    separator->setAlignment(Qt::AlignCenter);
    separator->setFixedWidth(12);
    Theme::bindForeground(separator, Theme::inkSecondary);
    terms->addWidget(width_);
    terms->addWidget(separator);
    terms->addWidget(height_);
    custom->addLayout(terms);
    section_->addRow(customRow_);

    // activated follows only user picks, and item data that names no preset is ignored.
    connect(preset_, &QComboBox::activated, this, [this](int index) {
        if (const auto preset = fromRawValue<CanvasPreset>(preset_->itemData(index).toString()))
            bindings_.set(Fields::preset, *preset);
    });
    // editingFinished fires on Return or on focus loss, so a term is committed once per finished
    // entry rather than on every keystroke.
    connect(width_, &QLineEdit::editingFinished, this, [this] { commit(width_, Fields::customWidth); });
    connect(height_, &QLineEdit::editingFinished, this, [this] { commit(height_, Fields::customHeight); });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void CanvasControls::retranslate()
{
    section_->setFooter(AppLanguage::text("完整保留照片，用留白适配画布。",
                                          "Keep the whole photo and fit the canvas with space.",
                                          "Garde toute la photo et ajoute des marges pour le format."));
    presetLabel_->setText(AppLanguage::text("发布尺寸", "Post size", "Format de publication"));
    QStringList titles;
    // Titles come from allCases in the same order as presetValues, so each title lines up with its
    // item's data.
    for (CanvasPreset preset : allCases<CanvasPreset>())
        titles << title(preset);
    PanelForm::retitle(preset_, titles);
    customLabel_->setText(AppLanguage::text("宽 : 高", "W : H", "L : H"));
    width_->setAccessibleName(AppLanguage::text("宽", "Width", "Largeur"));
    height_->setAccessibleName(AppLanguage::text("高", "Height", "Hauteur"));
}

void CanvasControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    PanelForm::show(preset_, rawValue(s.preset));
    // The terms are refreshed even while the row is hidden, so switching to the custom preset
    // shows the stored ratio at once.
    customRow_->setVisible(s.preset == CanvasPreset::custom);
    PanelForm::show(width_, formatted(s.customWidth));
    PanelForm::show(height_, formatted(s.customHeight));
}

void CanvasControls::commit(QLineEdit* field, Field<FrameSettings, double> term)
{
    bool ok = false;
    // Parsed in the current locale, the form that formatted writes. Typing 0, -2, letters or a
    // non-finite number fails the check and stores nothing. Typing the value already stored also
    // stores nothing, so no empty undo step is recorded.
    const double typed = QLocale().toDouble(field->text().trimmed(), &ok);
    const double stored = bindings_.value(term);
    if (ok && std::isfinite(typed) && typed > 0 && typed != stored)
        bindings_.set(term, typed);
    // Shows the stored value: the accepted number in the locale's form, or
    // the last valid value after a refused text.
    PanelForm::show(field, formatted(bindings_.value(term)));
}
