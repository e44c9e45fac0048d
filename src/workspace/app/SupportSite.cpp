#include "workspace/app/SupportSite.h"

#include "platform/Preferences.h"

namespace SupportSite {

QString defaultBaseAddress()
{
    return QStringLiteral("https://tavelo.app/");
}

QString baseAddress()
{
    return Preferences::shared().string(PreferenceKey::supportSite, defaultBaseAddress());
}

std::optional<QUrl> page(const QString& base, const QString& page, AppLanguage::Code language)
{
    const QString address = base + (language == AppLanguage::zh ? QStringLiteral("zh/") : QString()) + page;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> helpPage()
{
    return page(baseAddress(), QStringLiteral("index.html"), AppLanguage::current());
}

std::optional<QUrl> privacyPage()
{
    return page(baseAddress(), QStringLiteral("privacy.html"), AppLanguage::current());
}

} // namespace SupportSite
