#include "platform/DesktopFileChooser.h"

#include <QFileInfo>

namespace DesktopFileChooser {

namespace {

const QString portalTheme = QStringLiteral("xdgdesktopportal");

// The desktops on which Qt loads its GTK theme by itself.
const QStringList gtkDesktops{QStringLiteral("GNOME"), QStringLiteral("X-CINNAMON"), QStringLiteral("UNITY"),
                              QStringLiteral("MATE"),  QStringLiteral("XFCE"),       QStringLiteral("LXDE")};

bool hasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The per-user bus of a systemd session, found without the variable.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Whether selectTheme put the theme in the environment.
bool themeSelected = false;

} // namespace

Desktop current()
{
    return {qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            hasSessionBus()};
}

QString themeFor(const Desktop& desktop)
{
    if (!desktop.platformTheme.isEmpty() || !desktop.sessionBus)
        return {};
    const QStringList names = desktop.currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names)
        if (gtkDesktops.contains(name))
            return {};
    return portalTheme;
}

void selectTheme()
{
    const QString theme = themeFor(current());
    if (theme.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORMTHEME", theme.toUtf8());
    themeSelected = true;
}

void releaseTheme()
{
    if (themeSelected)
        qunsetenv("QT_QPA_PLATFORMTHEME");
    themeSelected = false;
}

} // namespace DesktopFileChooser
