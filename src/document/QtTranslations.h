#pragma once

#include "document/AppLanguage.h"

// Qt's own texts (file dialogs, the text fields' context menus, standard
// buttons) in the interface language, from the translations installed with
// Qt. English needs none.
namespace QtTranslations {

// Replaces the installed Qt translation with the one for `code`; false when
// it is not installed (Qt then shows English).
bool apply(AppLanguage::Code code);

// apply(AppLanguage::current()) now and after each change of the "language"
// setting.
void follow();

} // namespace QtTranslations
