/*
 * Decides whether the desktop is dark. A test override is checked first, then the portal's
 * colour-scheme, then the palette captured when the object was made. It listens only for
 * colour-scheme changes and emits systemSchemeChanged when the answer flips.
 */
#include "platform/Appearance.h"

#include "platform/DesktopSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

Appearance& Appearance::shared()
{
    static Appearance* instance = new Appearance();
    return *instance;
}

Appearance::Appearance()
    : platformPalette_(QGuiApplication::palette())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    DesktopSettings& desktop = DesktopSettings::shared();
    // No portal, or no answer, leaves the portal preference unset, so the palette decides.
    if (const auto value = desktop.read(appearanceNamespace, colorSchemeKey))
        setPortalScheme(*value);
    connect(&desktop, &DesktopSettings::changed, this,
            [this](const QString& nameSpace, const QString& key, const QVariant& value) {
                if (nameSpace != appearanceNamespace || key != colorSchemeKey)
                    return;
                // The effective answer is compared, so a change hidden by a test override emits
                // nothing.
                const bool before = systemIsDark();
                setPortalScheme(value);
                if (systemIsDark() != before)
                    emit systemSchemeChanged();
            });
}

void Appearance::setPortalScheme(const QVariant& value)
{
    // 1 prefers dark, 2 prefers light; 0 and unknown values state nothing.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // For example, 1 sets dark and 2 sets light; 0, 3 or a non-number clears the preference, so
    // the palette decides again.
    if (ok && scheme == 1)
        portalDark_ = true;
    else if (ok && scheme == 2)
        portalDark_ = false;
    else
        portalDark_.reset();
}

bool Appearance::systemIsDark() const
{
    if (testDark_)
        return *testDark_;
    if (portalDark_)
        return *portalDark_;
    const QColor window = platformPalette_.color(QPalette::Window);
    const QColor text = platformPalette_.color(QPalette::WindowText);
    // Dark text on a light window gives false; light text on a dark window gives true. The palette
    // is the one captured at start and is never updated here.
    return text.lightness() > window.lightness();
}

void Appearance::setSystemDarkForTesting(std::optional<bool> dark)
{
    const bool before = systemIsDark();
    testDark_ = dark;
    if (systemIsDark() != before)
        emit systemSchemeChanged();
}
