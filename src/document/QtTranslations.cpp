/*
 * Keeps Qt's own texts in the interface language. One translator is reused: apply takes it out,
 * loads the catalogue for the code and installs it again, and English loads nothing. follow
 * applies the current language once and again on each language preference change.
 */
#include "document/QtTranslations.h"

#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QTranslator& translator()
{
    // Owned by the application object, so it lives exactly as long as the texts it serves.
    static QTranslator* instance = new QTranslator(QCoreApplication::instance());
    return *instance;
}

QString catalogueFor(AppLanguage::Code code)
{
    switch (code) {
    case AppLanguage::zh:
        return QStringLiteral("qtbase_zh_CN");
    case AppLanguage::fr:
        return QStringLiteral("qtbase_fr");
    case AppLanguage::en:
        break;
    }
    return {};
}

} // namespace

namespace QtTranslations {

bool apply(AppLanguage::Code code)
{
    QTranslator& qt = translator();
    // Removing first leaves no stale catalogue installed when the new load fails or the language
    // is English.
    QCoreApplication::removeTranslator(&qt);
    const QString catalogue = catalogueFor(code);
    if (catalogue.isEmpty())
        return true;
    if (!qt.load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&qt);
}

void follow()
{
    // Prevents a second connection, which would apply every change twice.
    static bool following = false;
    if (following)
        return;
    following = true;
    QObject::connect(&Preferences::shared(), &Preferences::changed, QCoreApplication::instance(), [](const QString& key) {
        if (key == PreferenceKey::language)
            apply(AppLanguage::current());
    });
    apply(AppLanguage::current());
}

} // namespace QtTranslations
