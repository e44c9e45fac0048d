/*
 * Builds the help and privacy page addresses from a configurable base and adds a language folder
 * for Chinese. It also supplies the texts of the alert shown when nothing on the desktop opened a
 * page.
 */
#include "workspace/app/SupportSite.h"

#include "platform/Preferences.h"

namespace SupportSite {

QString defaultBaseAddress()
{
    return QStringLiteral("https://tavelo.app/");
}

QString baseAddress()
{
    // A stored setting wins over the default; an unusable one shows up later as nullopt from page,
    // not here.
    return Preferences::shared().string(PreferenceKey::supportSite, defaultBaseAddress());
}

std::optional<QUrl> page(const QString& base, const QString& page, AppLanguage::Code language)
{
    // Plain joining, so the base needs its trailing slash: without one, "zh/" or the page name is
    // glued onto the base's last segment.
    const QString address = base + (language == AppLanguage::zh ? QStringLiteral("zh/") : QString()) + page;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // Only absolute http or https addresses with a host pass; a relative base or a "file:" base
    // gives nullopt.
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

QString unopenedTitle()
{
    return AppLanguage::text("无法打开网页", "Nothing could open the page", "Rien n’a pu ouvrir la page");
}

QString unopenedText(const QUrl& page)
{
    const QString address = page.toString();
    return AppLanguage::text(QStringLiteral("请在网页浏览器中打开“%1”。").arg(address),
                             QStringLiteral("Open “%1” in your web browser.").arg(address),
                             QStringLiteral("Ouvrez «\u00a0%1\u00a0» dans votre navigateur web.").arg(address));
}

} // namespace SupportSite
