#include "document/QtTranslations.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

namespace {

QString undoInTextFields()
{
    return QCoreApplication::translate("QLineEdit", "&Undo");
}

TEST(QtTranslations, QtsOwnTextsFollowTheLanguageSetting)
{
    QtTranslations::follow();
    struct Case {
        const char* language;
        const char* undo;
    };
    const Case cases[] = {
        {"fr", "&Annuler"},
        {"zh", "撤消(&U)"},
        {"en", "&Undo"},
    };
    for (const Case& c : cases) {
        const ScopedLanguage language(QString::fromLatin1(c.language));
        EXPECT_EQ(undoInTextFields(), QString::fromUtf8(c.undo)) << c.language;
    }
    QtTranslations::apply(AppLanguage::en);
}

} // namespace
