#include "document/AppLanguage.h"

#include "platform/Preferences.h"

#include <QLocale>

#include <mutex>

namespace {

std::mutex overrideMutex;
std::optional<QStringList> preferredOverride;

QStringList preferredLanguages()
{
    {
        std::lock_guard lock(overrideMutex);
        if (preferredOverride)
            return *preferredOverride;
    }
    return QLocale::system().uiLanguages();
}

} // namespace

AppLanguage::Code AppLanguage::current()
{
    const QString choice = Preferences::shared().string(PreferenceKey::language, QStringLiteral("system"));
    if (choice == QLatin1String("zh"))
        return zh;
    if (choice == QLatin1String("en"))
        return en;
    if (choice == QLatin1String("fr"))
        return fr;
    const QStringList languages = preferredLanguages();
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    if (first.startsWith(QLatin1String("zh")))
        return zh;
    if (first.startsWith(QLatin1String("fr")))
        return fr;
    return en;
}

QString AppLanguage::text(const char* zhText, const char* enText, const char* frText)
{
    switch (current()) {
    case zh:
        return QString::fromUtf8(zhText);
    case fr:
        return QString::fromUtf8(frText);
    case en:
        break;
    }
    return QString::fromUtf8(enText);
}

QString AppLanguage::Texts::text() const
{
    return AppLanguage::text(zh, en, fr);
}

QString AppLanguage::text(const QString& zhText, const QString& enText, const QString& frText)
{
    switch (current()) {
    case zh:
        return zhText;
    case fr:
        return frText;
    case en:
        break;
    }
    return enText;
}

QString AppLanguage::rawValue(Code code)
{
    switch (code) {
    case zh:
        return QStringLiteral("zh");
    case fr:
        return QStringLiteral("fr");
    case en:
        break;
    }
    return QStringLiteral("en");
}

void AppLanguage::setPreferredLanguagesForTesting(std::optional<QStringList> languages)
{
    std::lock_guard lock(overrideMutex);
    preferredOverride = std::move(languages);
}
