/*
 * Asks for a style name in a line edit that stays in step with WorkspaceState's preset name both
 * ways: user edits write the name, and state changes rewrite the field only when the two differ.
 * Save emits saveRequested for the owner. resolvedName turns a blank entry into a default name in
 * the current language.
 */
#include "workspace/editor/StyleNameAlert.h"

#include "document/AppLanguage.h"
#include "ui/controls/OneLineValidator.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/WorkspaceState.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Spaces (every space separator) and tabs; line breaks are not trimmed.
bool isBlank(QChar c)
{
    // A line feed is not in Separator_Space, so text that is only "\n" is not treated as blank.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

StyleNameAlert::StyleNameAlert(WorkspaceState& state, QWidget* parent)
    : AlertDialog(parent)
    , state_(state)
    , field_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("style-name-alert"));
    field_->setObjectName(QStringLiteral("style-name-field"));
    // A name shows on one line: in the list of saved styles, on the start screen.
    field_->setValidator(new OneLineValidator(field_));
    field_->setText(state_.presetName());
    field_->setMinimumHeight(28);
    field_->setTextMargins(5, 0, 5, 0);
    setContent(field_);
    cancel_ = addButton(QStringLiteral("style-name-cancel"), Role::cancel);
    save_ = addButton(QStringLiteral("style-name-save"), Role::confirm);
    // textEdited fires only on user edits, not on setText, so filling the field from the state
    // does not write back to it.
    connect(field_, &QLineEdit::textEdited, &state_, &WorkspaceState::setPresetName);
    connect(&state_, &WorkspaceState::presetNameChanged, this, [this] {
        // The check ends the echo of the user's own edit, which would otherwise reset the text and
        // move the cursor to the end.
        if (field_->text() != state_.presetName())
            field_->setText(state_.presetName());
    });
    connect(save_, &QAbstractButton::clicked, this, &StyleNameAlert::saveRequested);
    // Return in the field confirms, like the default button.
    connect(field_, &QLineEdit::returnPressed, save_, &QAbstractButton::click);
    LanguageObserver::watch(this, [this] { retranslate(); });
    field_->setFocus();
}

QString StyleNameAlert::resolvedName(const QString& typed)
{
    // all_of is true on an empty range, so an empty entry also gets the default name; " a " is
    // kept as typed, spaces included.
    if (std::all_of(typed.cbegin(), typed.cend(), isBlank))
        return AppLanguage::text("我的风格", "My style", "Mon style");
    return typed;
}

void StyleNameAlert::retranslate()
{
    setTitle(AppLanguage::text("保存我的风格", "Save my style", "Enregistrer mon style"));
    field_->setPlaceholderText(AppLanguage::text("风格名称", "Style name", "Nom du style"));
    save_->setText(AppLanguage::text("保存", "Save", "Enregistrer"));
    cancel_->setText(AppLanguage::text("取消", "Cancel", "Annuler"));
}
